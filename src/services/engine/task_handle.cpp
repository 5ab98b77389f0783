/*
 * Locks a weak link to the task's record; once the record has gone, nothing is running and Stop
 * does nothing.
 */
#include "services/engine/task_handle.h"

#include "services/engine/task_scheduler.h"
#include "services/engine/task_state.h"

namespace dp {

bool TaskHandle::IsRunning() const {
  auto state = state_.lock();
  return state && !state->isFinished && !state->isStopRequested;
}

void TaskHandle::Stop() {
  if (auto state = state_.lock()) state->scheduler->Stop(*state);
}

}  // namespace dp
