#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace dp {

class MainThreadQueue;

// One piece of asynchronous work started on the main thread (a web request, a
// clip decode, a file copy). The worker that does it hands its result back with
// Complete; a headless run waits for every open ticket before it steps the next
// frame. Dropping a ticket without completing it closes it too.
class WorkTicket {
 public:
  WorkTicket() = default;
  WorkTicket(WorkTicket&& other) noexcept;
  WorkTicket& operator=(WorkTicket&& other) noexcept;
  WorkTicket(const WorkTicket&) = delete;
  WorkTicket& operator=(const WorkTicket&) = delete;
  ~WorkTicket();

  // Any thread: queues fn for the main thread and closes the ticket.
  void Complete(std::function<void()> fn);
  bool IsOpen() const { return queue_ != nullptr; }

 private:
  friend class MainThreadQueue;
  explicit WorkTicket(MainThreadQueue* queue) : queue_(queue) {}
  MainThreadQueue* queue_ = nullptr;
};

// The one road from worker threads back to the main thread: workers Post, the
// frame loop drains at the start of each frame. Post and Complete may be called
// from any thread but the audio thread; Drain and WaitForOpenWork only from the
// main thread.
class MainThreadQueue {
 public:
  static MainThreadQueue& Instance();

  void Post(std::function<void()> fn);
  // Main thread: opens a ticket for work whose result will come back later.
  WorkTicket StartWork();

  // Runs everything queued so far, in order; returns how many ran.
  std::size_t Drain();
  // Blocks until every open ticket is completed, then drains. Headless runs
  // call this between frames so that a run is deterministic.
  void WaitForOpenWork();
  std::size_t OpenWork() const;
  // Any thread: from now on WaitForOpenWork only drains, so a program asked
  // to quit is not held by a request that has not answered yet.
  void StopWaiting();

 private:
  friend class WorkTicket;
  void Close(std::function<void()> fn);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::function<void()>> queue_;
  std::size_t open_ = 0;
  bool isWaitStopped_ = false;
};

}  // namespace dp
