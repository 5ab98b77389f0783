#pragma once

#include "services/engine/task.h"
#include "services/engine/task_state.h"

// What a task can wait for. Each is used as `co_await WaitSeconds(0.5);`
// inside a Task; all of them run on the main thread.

namespace dp {

// Scaled seconds: the task resumes in the first later frame whose scaled time
// has reached the moment of the wait plus seconds, after that frame's
// updates. A wait of 0 still lets the current frame end.
struct WaitSeconds {
  double seconds = 0;
  explicit WaitSeconds(double s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle task) const {
    detail::TaskState& state = *task.promise().state;
    state.Suspend(task, detail::TaskWait::ScaledTime, state.clock->scaledNanos + detail::ToNanos(seconds));
  }
  void await_resume() const noexcept {}
};

// Real seconds: as WaitSeconds, but on the clock that the time scale does not
// touch.
struct WaitRealSeconds {
  double seconds = 0;
  explicit WaitRealSeconds(double s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle task) const {
    detail::TaskState& state = *task.promise().state;
    state.Suspend(task, detail::TaskWait::RealTime, state.clock->realNanos + detail::ToNanos(seconds));
  }
  void await_resume() const noexcept {}
};

// The next frame, after its updates.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle task) const { task.promise().state->Suspend(task, detail::TaskWait::NextFrame); }
  void await_resume() const noexcept {}
};

// The end of the current frame: after every update and every resumed task of
// this frame, before the nodes marked for the end of the frame are destroyed.
// Awaited while the end of a frame is being run, it waits for the next one.
struct EndOfFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle task) const { task.promise().state->Suspend(task, detail::TaskWait::EndOfFrame); }
  void await_resume() const noexcept {}
};

}  // namespace dp
