#include "services/engine/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace dp {
namespace {

// Holds a job on its worker until the test opens it.
class Gate {
 public:
  void Hold() {
    std::unique_lock lock(mutex_);
    isHeld_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return isOpen_; });
  }
  void WaitUntilHeld() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return isHeld_; });
  }
  void Open() {
    std::lock_guard lock(mutex_);
    isOpen_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool isHeld_ = false;
  bool isOpen_ = false;
};

TEST(WorkerPool, JobsRunOnWorkersAndTheirResultsArriveOnTheMainThread) {
  WorkerPool pool(3, 16);
  MainThreadQueue& queue = MainThreadQueue::Instance();
  const auto mainThread = std::this_thread::get_id();
  std::vector<std::string> results;
  std::set<std::thread::id> doneOn;
  std::mutex workedOnMutex;
  std::set<std::thread::id> workedOn;
  for (int i = 0; i < 12; ++i) {
    pool.Run<std::string>(
        [i, &workedOnMutex, &workedOn] {
          std::lock_guard lock(workedOnMutex);
          workedOn.insert(std::this_thread::get_id());
          return "job " + std::to_string(i);
        },
        [&results, &doneOn](std::string result) {
          doneOn.insert(std::this_thread::get_id());
          results.push_back(std::move(result));
        });
  }
  queue.WaitForOpenWork();
  ASSERT_EQ(results.size(), 12u);
  EXPECT_EQ(doneOn, std::set<std::thread::id>{mainThread});
  EXPECT_FALSE(workedOn.contains(mainThread));
  EXPECT_LE(workedOn.size(), 3u);
  EXPECT_EQ(queue.OpenWork(), 0u);
}

TEST(WorkerPool, ShutdownFinishesTheRunningJobDropsTheQueuedOnesAndJoins) {
  auto pool = std::make_unique<WorkerPool>(1, 16);
  MainThreadQueue& queue = MainThreadQueue::Instance();
  Gate gate;
  std::atomic<bool> heldJobEnded{false};
  pool->Post([&gate, &heldJobEnded] {
    gate.Hold();
    heldJobEnded = true;
  });
  gate.WaitUntilHeld();
  std::atomic<int> queuedRan{0};
  int queuedDone = 0;
  for (int i = 0; i < 5; ++i) {
    pool->Run<int>(
        [&queuedRan] {
          ++queuedRan;
          return 1;
        },
        [&queuedDone](int) { ++queuedDone; });
  }
  EXPECT_EQ(queue.OpenWork(), 5u);

  std::thread stopper([&pool] { pool->Shutdown(); });
  // The held job is let go only once shutdown has begun, so the queued jobs
  // are still waiting when it does.
  while (!pool->IsStopping()) std::this_thread::yield();
  gate.Open();
  stopper.join();
  EXPECT_TRUE(heldJobEnded) << "shutdown returned before its running job ended";
  EXPECT_EQ(queuedRan, 0);
  // Their tickets are closed, so a headless frame does not wait for them.
  EXPECT_EQ(queue.OpenWork(), 0u);
  queue.WaitForOpenWork();
  EXPECT_EQ(queuedDone, 0);

  bool ranAfterShutdown = false;
  EXPECT_FALSE(pool->Post([&ranAfterShutdown] { ranAfterShutdown = true; }));
  pool.reset();
  EXPECT_FALSE(ranAfterShutdown);
}

TEST(WorkerPool, AFullQueueHoldsThePosterUntilThereIsRoom) {
  WorkerPool pool(1, 1);
  Gate gate;
  pool.Post([&gate] { gate.Hold(); });
  gate.WaitUntilHeld();
  std::atomic<int> ran{0};
  ASSERT_TRUE(pool.Post([&ran] { ++ran; }));  // fills the queue
  std::atomic<bool> posted{false};
  std::thread poster([&] { posted = pool.Post([&ran] { ++ran; }); });
  // Whatever the poster's timing, its job is queued only after the held job
  // has made room; none is lost.
  gate.Open();
  poster.join();
  EXPECT_TRUE(posted);
  pool.Post([] {});
  while (ran < 2) std::this_thread::yield();
  EXPECT_EQ(ran, 2);
}

TEST(WorkerPool, AJobMayPostAnotherEvenWhenTheQueueIsFull) {
  WorkerPool pool(1, 1);
  Gate gate;
  std::atomic<bool> innerRan{false};
  pool.Post([&] {
    gate.Hold();
    // The queue is full (the job below): a worker that waited here would wait
    // for itself.
    pool.Post([&innerRan] { innerRan = true; });
  });
  gate.WaitUntilHeld();
  pool.Post([] {});
  gate.Open();
  while (!innerRan) std::this_thread::yield();
  EXPECT_TRUE(innerRan);
}

}  // namespace
}  // namespace dp
