#pragma once

#include <memory>

namespace dp {

namespace detail {
class TaskState;
}

// Names one started task so that it can be stopped. A stopped task never
// resumes; its frame (and everything it holds) is released at once, or as soon
// as it reaches its next wait when it stops itself. Main thread only.
class TaskHandle {
 public:
  TaskHandle() = default;

  // Started, and neither finished nor stopped.
  bool IsRunning() const;
  void Stop();

 private:
  friend class TaskScheduler;
  explicit TaskHandle(std::weak_ptr<detail::TaskState> state) : state_(std::move(state)) {}
  std::weak_ptr<detail::TaskState> state_;
};

}  // namespace dp
