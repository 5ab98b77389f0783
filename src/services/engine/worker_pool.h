#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "services/engine/main_thread_queue.h"

namespace dp {

// The one place where background jobs run (clip decodes, archive unpacks):
// a few threads over a bounded queue, joined at shutdown. A job's result
// reaches the main thread through the MainThreadQueue, with a WorkTicket
// that holds a headless frame until it has arrived.
//
// Post and Run may be called from any thread but the audio thread; Post
// blocks while the queue is full, except on a worker of the pool (a job that
// posts never waits for itself). Shutdown lets the running jobs finish, drops
// the queued ones (their tickets close, their results never come) and joins
// every thread; it runs by itself when the program ends.
class WorkerPool {
 public:
  using Job = std::move_only_function<void()>;

  static constexpr std::size_t kQueueBound = 256;

  // The program's pool, made on first use (after the main-thread queue, so
  // that it is destroyed first and no job outlives the queue it reports to).
  static WorkerPool& Instance();

  WorkerPool(std::size_t threads, std::size_t queueBound);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Queues job; false (and the job dropped) once the pool has shut down.
  bool Post(Job job);

  // Runs work on a worker, then done(its result) on the main thread.
  template <class T>
  void Run(std::move_only_function<T()> work, std::move_only_function<void(T)> done) {
    Post([ticket = MainThreadQueue::Instance().StartWork(), work = std::move(work), done = std::move(done)]() mutable {
      T result = work();
      ticket.Complete([done = std::make_shared<std::move_only_function<void(T)>>(std::move(done)),
                       result = std::make_shared<T>(std::move(result))] { (*done)(std::move(*result)); });
    });
  }

  void Shutdown();
  // Any thread: true once Shutdown has begun; a long job may end early on it.
  bool IsStopping() const;

 private:
  void RunOnWorker();

  mutable std::mutex mutex_;
  std::condition_variable hasJob_;
  std::condition_variable hasRoom_;
  std::deque<Job> queue_;
  std::size_t queueBound_;
  bool isStopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace dp
