/*
 * Checks that a WorkTicket closed on a worker thread hands its result to the waiting thread, and
 * that one dropped without a result still closes its work.
 */
#include "services/engine/main_thread_queue.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace dp
