/*
 * Matches share requests with scripted destinations in either order of arrival. An early answer
 * waits in answers_, an early request in pending_. Deliver copies the file at once and posts only
 * the callback, so the copy is finished before the caller hears of it.
 */
#include "services/device/scripted_share_sheet.h"

#include <filesystem>
#include <system_error>

#include "services/engine/main_thread_queue.h"
#include "services/log/log.h"

namespace dp {

void ScriptedShareSheet::Share(const ShareRequest& request, Done onDone) {
  requests_.push_back(request);
  // Only a parked request counts as open; one whose result is already posted does not block the
  // next.
  if (pending_) {
    Log::Warning("Share: a share sheet is already open, answering not shared");
    return Deliver({request, std::move(onDone)}, std::nullopt);
  }
  if (answers_.empty()) {
    pending_ = Pending{request, std::move(onDone)};
    return;
  }
  auto path = std::move(answers_.front());
  answers_.pop_front();
  Deliver({request, std::move(onDone)}, std::move(path));
}

void ScriptedShareSheet::Answer(std::optional<std::string> path) {
  // pending_ and answers_ are never both filled: an answer queues only when no request is parked,
  // and a request parks only when no answer is queued.
  if (!pending_) {
    answers_.push_back(std::move(path));
    return;
  }
  Pending pending = std::move(*pending_);
  pending_.reset();
  Deliver(std::move(pending), std::move(path));
}

void ScriptedShareSheet::Deliver(Pending pending, std::optional<std::string> path) {
  // Starting from NotShared covers both a cancel and a failed copy.
  ShareResult result{ShareOutcome::NotShared, ""};
  if (path) {
    // With an error_code, copy_file reports a file system failure here instead of throwing, so the
    // request still gets its answer.
    std::error_code error;
    std::filesystem::copy_file(pending.request.filePath, *path, std::filesystem::copy_options::overwrite_existing,
                               error);
    if (error) {
      Log::Error("Share: copy of " + pending.request.filePath + " to " + *path + " failed: " + error.message());
    } else {
      result = {ShareOutcome::Shared, "file"};
    }
  }
  // The sheet answers later, never inside the call that asked, as a real one does.
  MainThreadQueue::Instance().Post(
      [alive = std::weak_ptr<int>(alive_), onDone = std::move(pending.onDone), result]() mutable {
        if (alive.expired() || !onDone) return;
        onDone(result);
      });
}

}  // namespace dp
