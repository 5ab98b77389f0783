#include "services/engine/main_thread_queue.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace dp {
namespace {

TEST(MainThreadQueue, WorkerResultsRunOnTheDrainingThreadAfterTheirWorkCloses) {
  MainThreadQueue queue;
  const auto mainThread = std::this_thread::get_id();
  std::thread::id ranOn;
  WorkTicket ticket = queue.StartWork();
  EXPECT_EQ(queue.OpenWork(), 1u);
  std::thread worker([&ticket, &ranOn] { ticket.Complete([&ranOn] { ranOn = std::this_thread::get_id(); }); });
  // Blocks until the ticket is closed and runs its result here, so ranOn is written by this thread
  // and can be read without a lock.
  queue.WaitForOpenWork();
  worker.join();
  EXPECT_EQ(ranOn, mainThread);
  EXPECT_EQ(queue.OpenWork(), 0u);
}

TEST(MainThreadQueue, ADroppedTicketClosesWithoutRunningAnything) {
  MainThreadQueue queue;
  { WorkTicket ticket = queue.StartWork(); }
  EXPECT_EQ(queue.OpenWork(), 0u);
  EXPECT_EQ(queue.Drain(), 0u);
}

// A main thread that has seen the last ticket close may end the program, and
// the queue with it, before the worker that closed it has returned: by then
// the worker must be done with the queue. (The thread sanitizer's build tells
// when it is not.)
TEST(MainThreadQueue, MayGoOnceItsLastTicketIsSeenClosed) {
  auto queue = std::make_unique<MainThreadQueue>();
  bool ran = false;
  std::thread worker([ticket = queue->StartWork(), &ran]() mutable { ticket.Complete([&ran] { ran = true; }); });
  queue->WaitForOpenWork();
  queue.reset();
  worker.join();
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace dp
