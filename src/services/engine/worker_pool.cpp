#include "services/engine/worker_pool.h"

#include <algorithm>

namespace dp {
namespace {

thread_local bool isPoolWorker = false;

}  // namespace

WorkerPool& WorkerPool::Instance() {
  MainThreadQueue::Instance();
  // A kit loads a few dozen small files at once; a few threads keep the disk
  // busy without starving the audio and window threads.
  static WorkerPool pool(std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 4), kQueueBound);
  return pool;
}

WorkerPool::WorkerPool(std::size_t threads, std::size_t queueBound)
    : queueBound_(std::max<std::size_t>(queueBound, 1)) {
  threads_.reserve(threads);
  for (std::size_t i = 0; i < std::max<std::size_t>(threads, 1); ++i) threads_.emplace_back([this] { RunOnWorker(); });
}

WorkerPool::~WorkerPool() { Shutdown(); }

bool WorkerPool::Post(Job job) {
  std::unique_lock lock(mutex_);
  if (!isPoolWorker) hasRoom_.wait(lock, [this] { return isStopping_ || queue_.size() < queueBound_; });
  if (isStopping_) {
    lock.unlock();
    job = nullptr;
    return false;
  }
  queue_.push_back(std::move(job));
  lock.unlock();
  hasJob_.notify_one();
  return true;
}

void WorkerPool::Shutdown() {
  std::deque<Job> dropped;
  {
    std::lock_guard lock(mutex_);
    isStopping_ = true;
    dropped.swap(queue_);
  }
  hasJob_.notify_all();
  hasRoom_.notify_all();
  // Dropped outside the lock: a job's captures may post or close a ticket.
  dropped.clear();
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
}

bool WorkerPool::IsStopping() const {
  std::lock_guard lock(mutex_);
  return isStopping_;
}

void WorkerPool::RunOnWorker() {
  isPoolWorker = true;
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      hasJob_.wait(lock, [this] { return isStopping_ || !queue_.empty(); });
      if (isStopping_) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    hasRoom_.notify_one();
    job();
  }
}

}  // namespace dp
