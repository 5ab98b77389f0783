/*
 * Shares a file by asking for a target and copying the file there. Share first turns away a
 * request made while a dialog is open or one without a regular file; the rest of the work happens
 * in the dialog's answer, after Share has returned. Early refusals go through the main-thread
 * queue as well, so onDone is not called from inside Share.
 */
#include "services/device/desktop_share_sheet.h"

#include <filesystem>
#include <system_error>

#include "services/engine/main_thread_queue.h"
#include "services/files/files.h"
#include "services/log/log.h"

namespace dp {

const char* ShareOutcomeName(ShareOutcome outcome) {
  switch (outcome) {
    case ShareOutcome::Unknown:
      return "Unknown";
    case ShareOutcome::Shared:
      return "Shared";
    case ShareOutcome::NotShared:
      return "NotShared";
  }
  return "Unknown";
}

void DesktopShareSheet::Share(const ShareRequest& request, Done onDone) {
  // Moves onDone out of the parameter, so it can be used once only and each use returns straight
  // away.
  auto answerNow = [&onDone](ShareResult result) {
    MainThreadQueue::Instance().StartWork().Complete([onDone = std::move(onDone), result] { onDone(result); });
  };
  if (dialogs_.IsRunning()) {
    Log::Warning("Share: a save dialog is already open");
    return answerNow({ShareOutcome::NotShared, ""});
  }
  if (!std::filesystem::is_regular_file(request.filePath)) {
    Log::Warning("Share: no file at " + request.filePath);
    return answerNow({ShareOutcome::NotShared, ""});
  }
  // Copied out because request is only a reference and may be gone by the time the user answers.
  const std::string source = request.filePath;
  const std::string name = std::filesystem::path(source).filename().string();
  dialogs_.StartSave(request.subject.empty() ? "Save a copy" : request.subject, name,
                     [source, onDone = std::move(onDone)](std::optional<std::string> target) {
                       if (!target) return onDone({ShareOutcome::NotShared, ""});
                       std::error_code error;
                       // The user may pick the source itself, directly or through a link; it is
                       // already in place, so this counts as shared without a copy. With an error
                       // code the test does not throw, and a target that does not exist yet yields
                       // false and goes on to the copy.
                       if (std::filesystem::equivalent(source, *target, error)) {
                         return onDone({ShareOutcome::Shared, "file"});
                       }
                       // Written beside the target and renamed over it: a copy that
                       // fails leaves a file the user chose to replace as it was.
                       if (auto copied = Files::Copy(source, *target); !copied) {
                         Log::Error("Share: copy to " + *target + " failed: " + copied.error().message);
                         return onDone({ShareOutcome::NotShared, ""});
                       }
                       onDone({ShareOutcome::Shared, "file"});
                     });
}

namespace {

std::shared_ptr<ShareSheet>& SheetSlot() {
  static std::shared_ptr<ShareSheet> sheet = std::make_shared<DesktopShareSheet>();
  return sheet;
}

}  // namespace

ShareSheet& ShareSheet::Current() { return *SheetSlot(); }

void ShareSheet::SetCurrent(std::shared_ptr<ShareSheet> sheet) {
  // Null puts a new desktop sheet in the slot, so it does not stay empty.
  SheetSlot() = sheet ? std::move(sheet) : std::make_shared<DesktopShareSheet>();
}

}  // namespace dp
