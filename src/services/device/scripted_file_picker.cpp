/*
 * Pairs pick requests with scripted answers in either order of arrival. Early answers queue in
 * answers_, and an early request is parked in pending_. Both paths end in Deliver, which posts the
 * callback and keeps IsBusy true until it runs.
 */
#include "services/device/scripted_file_picker.h"

#include "services/engine/main_thread_queue.h"
#include "services/log/log.h"

namespace dp {

void ScriptedFilePicker::RequestPermission() {
  ++permissionRequests_;
  if (afterRequest_) permission_ = *afterRequest_;
}

void ScriptedFilePicker::PickFile(const std::string& extension, FilePicker::Answer answer) {
  requests_.push_back(extension);
  // A refused request takes no scripted answer, so queued answers stay in step with the accepted
  // requests.
  if (IsBusy()) {
    Log::Warning("File picker: a request is already open, answering cancelled");
    return Deliver(std::move(answer), std::nullopt);
  }
  if (answers_.empty()) {
    pending_ = std::move(answer);
    return;
  }
  auto path = std::move(answers_.front());
  answers_.pop_front();
  Deliver(std::move(answer), std::move(path));
}

void ScriptedFilePicker::Answer(std::optional<std::string> path) {
  if (!pending_) {
    answers_.push_back(std::move(path));
    return;
  }
  auto answer = std::move(*pending_);
  pending_.reset();
  Deliver(std::move(answer), std::move(path));
}

void ScriptedFilePicker::Deliver(FilePicker::Answer answer, std::optional<std::string> path) {
  // A count, not a flag: a refused request adds its own delivery to one already posted.
  ++delivering_;
  // The picker answers later, never inside the call that asked, as a real one does.
  MainThreadQueue::Instance().Post(
      [this, alive = std::weak_ptr<int>(alive_), answer = std::move(answer), path = std::move(path)]() mutable {
        // alive_ dies with the picker, so this test must come before any use of the captured this.
        if (alive.expired()) return;
        // Lowered before the callback, so a callback that picks again is not refused because of
        // its own delivery.
        --delivering_;
        if (answer) answer(std::move(path));
      });
}

}  // namespace dp
