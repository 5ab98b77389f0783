#include "services/engine/main_thread_queue.h"

#include <utility>

namespace dp {

WorkTicket::WorkTicket(WorkTicket&& other) noexcept : queue_(std::exchange(other.queue_, nullptr)) {}

WorkTicket& WorkTicket::operator=(WorkTicket&& other) noexcept {
  if (this != &other) {
    if (queue_) queue_->Close(nullptr);
    queue_ = std::exchange(other.queue_, nullptr);
  }
  return *this;
}

WorkTicket::~WorkTicket() {
  if (queue_) queue_->Close(nullptr);
}

void WorkTicket::Complete(std::function<void()> fn) {
  // Emptied first, so a second Complete or the destructor cannot lower the count again.
  if (auto* queue = std::exchange(queue_, nullptr)) queue->Close(std::move(fn));
}

MainThreadQueue& MainThreadQueue::Instance() {
  static MainThreadQueue queue;
  return queue;
}

// Every change is announced with the lock held: a main thread that sees the
// last ticket closed may go on to end the program and with it this queue,
// which a worker still inside notify_all() would then touch.
void MainThreadQueue::Post(std::function<void()> fn) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(fn));
  changed_.notify_all();
}

WorkTicket MainThreadQueue::StartWork() {
  std::lock_guard lock(mutex_);
  ++open_;
  return WorkTicket(this);
}

void MainThreadQueue::Close(std::function<void()> fn) {
  std::lock_guard lock(mutex_);
  if (fn) queue_.push_back(std::move(fn));
  --open_;
  changed_.notify_all();
}

std::size_t MainThreadQueue::Drain() {
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    // Handlers run without the lock, since Post and StartWork take the same mutex.
    batch.swap(queue_);
  }
  // A handler may post again; that waits for the next drain.
  for (auto& fn : batch) fn();
  return batch.size();
}

void MainThreadQueue::WaitForOpenWork() {
  // A completion may start new work (a request chained on another), so wait
  // and drain until nothing is open and nothing is queued.
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return open_ == 0 || !queue_.empty() || isWaitStopped_; });
      if (queue_.empty() && (open_ == 0 || isWaitStopped_)) return;
    }
    Drain();
  }
}

void MainThreadQueue::StopWaiting() {
  std::lock_guard lock(mutex_);
  isWaitStopped_ = true;
  changed_.notify_all();
}

std::size_t MainThreadQueue::OpenWork() const {
  std::lock_guard lock(mutex_);
  return open_;
}

}  // namespace dp
