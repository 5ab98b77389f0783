#pragma once

#include <cmath>
#include <coroutine>
#include <cstdint>
#include <memory>
#include <string>

#include "services/engine/task.h"

namespace dp {

class TaskScheduler;

namespace detail {

// The engine's clocks as tasks see them: scaled and real time in nanoseconds
// (integers, so that a wait of 0.5 s ends on exactly the frame that reaches it)
// and the number of the frame that runs or ran last.
struct TaskClock {
  std::int64_t scaledNanos = 0;
  std::int64_t realNanos = 0;
  std::uint64_t frame = 0;
};

inline std::int64_t ToNanos(double seconds) {
  if (!(seconds > 0)) return 0;
  return std::llround(seconds * 1e9);
}

enum class TaskWait { None, ScaledTime, RealTime, NextFrame, EndOfFrame, Request };

// The scheduler's record of one started task: its frame, its owner and what it
// waits for. The awaitables fill in the wait; only the scheduler resumes.
// Main thread only.
class TaskState : public std::enable_shared_from_this<TaskState> {
 public:
  void Suspend(std::coroutine_handle<> at, TaskWait kind, std::int64_t dueNanos = 0) {
    resumePoint = at;
    wait = kind;
    due = dueNanos;
    frame = clock->frame;
    isRequestDone = false;
  }
  // A request the task waits for has its answer; the task resumes in the
  // next round of task resumptions.
  void OnRequestDone() {
    if (wait == TaskWait::Request) isRequestDone = true;
  }

  Task task;
  std::coroutine_handle<> resumePoint;
  TaskWait wait = TaskWait::None;
  std::int64_t due = 0;
  std::uint64_t frame = 0;
  bool isRequestDone = false;
  bool isRunning = false;
  bool isStopRequested = false;
  bool isFinished = false;

  const TaskClock* clock = nullptr;
  TaskScheduler* scheduler = nullptr;
  std::weak_ptr<const void> owner;
  const void* ownerKey = nullptr;
  std::string ownerName;
};

}  // namespace detail
}  // namespace dp
