#pragma once

// Holds a worker thread at a point of the test's choosing until the test
// opens the gate, so the test can act while the work is in flight.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace dp {

struct WorkerGate {
  std::mutex mutex;
  std::condition_variable changed;
  bool isOpen = false;
  bool isHeld = false;

  // On the worker: waits until the gate opens.
  void Hold() {
    std::unique_lock lock(mutex);
    isHeld = true;
    changed.notify_all();
    changed.wait(lock, [this] { return isOpen; });
  }
  // On the test: whether a worker reached the gate within 20 s.
  bool WaitUntilHeld() {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(20), [this] { return isHeld; });
  }
  void Open() {
    std::lock_guard lock(mutex);
    isOpen = true;
    changed.notify_all();
  }
};

}  // namespace dp
