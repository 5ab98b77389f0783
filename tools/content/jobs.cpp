/*
 * Runs the queued jobs on a pool whose threads, the caller included, draw indices from one atomic
 * counter, and gathers failure messages under a lock.
 */
#include "content/jobs.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace dp::content {

Status Jobs::RunAll(unsigned threads) {
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  std::atomic<size_t> next{0};
  std::mutex errorsLock;
  std::string errors;
  auto worker = [&] {
    for (size_t i = next++; i < jobs_.size(); i = next++) {
      Status status = jobs_[i]();
      if (!status) {
        std::lock_guard lock(errorsLock);
        errors += status.error().message + "\n";
      }
    }
  };
  std::vector<std::jthread> pool;
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(worker);
  worker();
  // Destroying the jthreads joins them, so errors and jobs_ are touched by one thread from here
  // on.
  pool.clear();
  jobs_.clear();
  if (!errors.empty()) return Fail(errors);
  return {};
}

}  // namespace dp::content
