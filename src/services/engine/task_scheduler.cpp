#include "services/engine/task_scheduler.h"

#include <algorithm>
#include <utility>

#include "services/engine/tracked.h"
#include "services/log/log.h"

namespace dp {

using detail::TaskState;
using detail::TaskWait;

TaskScheduler::~TaskScheduler() { StopAll(); }

TaskHandle TaskScheduler::Start(const Tracked& owner, std::string ownerName, Task task) {
  if (!task.handle_) return {};
  auto state = std::make_shared<TaskState>();
  state->clock = &clock_;
  state->scheduler = this;
  state->owner = owner.LifeToken();
  state->ownerKey = &owner;
  state->ownerName = std::move(ownerName);
  state->task = std::move(task);
  state->task.handle_.promise().state = state.get();
  state->resumePoint = state->task.handle_;
  tasks_.push_back(state);
  Resume(*state);
  return TaskHandle(state);
}

void TaskScheduler::Stop(TaskState& state) {
  if (state.isFinished) return;
  // A task that stops itself (or is stopped by something it called) keeps its
  // frame until it suspends; the frame cannot be destroyed while it runs.
  if (state.isRunning) {
    state.isStopRequested = true;
    return;
  }
  Finish(state);
}

void TaskScheduler::StopOwnedBy(const Tracked& owner) {
  const void* key = &owner;
  auto snapshot = tasks_;
  for (auto& state : snapshot) {
    if (state->ownerKey == key) Stop(*state);
  }
}

void TaskScheduler::StopAll() {
  // Destroying a frame may start or stop other tasks; repeat until none is left.
  while (!tasks_.empty()) {
    auto snapshot = std::exchange(tasks_, {});
    for (auto& state : snapshot) {
      state->isRunning = false;
      Finish(*state);
    }
  }
}

void TaskScheduler::ResumeDue() {
  auto snapshot = tasks_;
  for (auto& state : snapshot) {
    if (state->isFinished) continue;
    if (state->owner.expired()) {
      Finish(*state);
      continue;
    }
    if (IsDue(*state)) Resume(*state);
  }
  Compact();
}

void TaskScheduler::ResumeEndOfFrame() {
  // Only the tasks that wait when the round begins: one that waits again for
  // the end of a frame from inside this round gets the next frame's.
  std::vector<std::shared_ptr<TaskState>> waiting;
  for (auto& state : tasks_) {
    if (!state->isFinished && state->wait == TaskWait::EndOfFrame) waiting.push_back(state);
  }
  for (auto& state : waiting) {
    if (state->isFinished || state->wait != TaskWait::EndOfFrame) continue;
    if (state->owner.expired()) {
      Finish(*state);
      continue;
    }
    Resume(*state);
  }
  Compact();
}

std::size_t TaskScheduler::RunningCount() const {
  return static_cast<std::size_t>(
      std::count_if(tasks_.begin(), tasks_.end(), [](const auto& state) { return !state->isFinished; }));
}

bool TaskScheduler::IsDue(const TaskState& state) const {
  switch (state.wait) {
    // A wait always lets the frame it began in finish, even a wait of 0.
    case TaskWait::ScaledTime:
      return clock_.frame > state.frame && clock_.scaledNanos >= state.due;
    case TaskWait::RealTime:
      return clock_.frame > state.frame && clock_.realNanos >= state.due;
    case TaskWait::NextFrame:
      return clock_.frame > state.frame;
    case TaskWait::Request:
      return state.isRequestDone;
    case TaskWait::None:
    case TaskWait::EndOfFrame:
      return false;
  }
  return false;
}

void TaskScheduler::Resume(TaskState& state) {
  auto at = std::exchange(state.resumePoint, {});
  if (!at) return;
  state.wait = TaskWait::None;
  state.isRunning = true;
  at.resume();
  state.isRunning = false;

  auto& promise = state.task.handle_.promise();
  if (state.task.handle_.done()) {
    if (promise.exception) {
      try {
        std::rethrow_exception(promise.exception);
      } catch (const std::exception& error) {
        Log::Error("Task of " + state.ownerName + " failed: " + error.what());
      } catch (...) {
        Log::Error("Task of " + state.ownerName + " failed with an unknown exception");
      }
    }
    Finish(state);
  } else if (state.isStopRequested || state.owner.expired()) {
    Finish(state);
  }
}

void TaskScheduler::Finish(TaskState& state) {
  if (state.isFinished) return;
  state.isFinished = true;
  state.wait = TaskWait::None;
  state.resumePoint = {};
  // Destroying the frame runs the destructors of its locals, which may reach
  // back into the scheduler; the state itself stays valid meanwhile.
  Task frame = std::move(state.task);
}

void TaskScheduler::Compact() {
  std::erase_if(tasks_, [](const auto& state) { return state->isFinished; });
}

}  // namespace dp
