#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "services/engine/task.h"
#include "services/engine/task_handle.h"
#include "services/engine/task_state.h"

namespace dp {

class Tracked;

// Keeps every running task and resumes each when its wait is over. The engine
// owns one and calls the two resume rounds from its frame; tasks resume in the
// order they were started. Main thread only.
class TaskScheduler {
 public:
  TaskScheduler() = default;
  TaskScheduler(const TaskScheduler&) = delete;
  TaskScheduler& operator=(const TaskScheduler&) = delete;
  ~TaskScheduler();

  // Runs task at once up to its first wait. ownerName only goes into log lines.
  TaskHandle Start(const Tracked& owner, std::string ownerName, Task task);
  void Stop(detail::TaskState& state);
  void StopOwnedBy(const Tracked& owner);
  void StopAll();

  // Tasks waiting for time, the next frame or a request that has answered.
  void ResumeDue();
  // Tasks waiting for the end of this frame.
  void ResumeEndOfFrame();

  detail::TaskClock& Clock() { return clock_; }
  const detail::TaskClock& Clock() const { return clock_; }
  std::size_t RunningCount() const;

 private:
  void Resume(detail::TaskState& state);
  void Finish(detail::TaskState& state);
  bool IsDue(const detail::TaskState& state) const;
  void Compact();

  std::vector<std::shared_ptr<detail::TaskState>> tasks_;
  detail::TaskClock clock_;
};

}  // namespace dp
