/*
 * Hands file requests to DesktopDialogs one at a time and holds the process-wide picker, which
 * starts as the desktop one.
 */
#include "services/device/desktop_file_picker.h"

#include <memory>
#include <mutex>

#include "services/engine/main_thread_queue.h"
#include "services/log/log.h"

namespace dp {

void DesktopFilePicker::RequestPermission() { Log::Info("File picker: the desktop needs no storage permission"); }

void DesktopFilePicker::OpenAppSettings() { Log::Info("File picker: the desktop has no app settings page"); }

void DesktopFilePicker::PickFile(const std::string& extension, Answer answer) {
  if (IsBusy()) {
    Log::Warning("File picker: a request is already open, answering cancelled");
    // Answered through the queue like a real dialog, and the request already open keeps its own
    // answer.
    MainThreadQueue::Instance().StartWork().Complete([answer = std::move(answer)] { answer(std::nullopt); });
    return;
  }
  dialogs_.StartOpen("Choose a file", extension, std::move(answer));
}

namespace {

std::shared_ptr<FilePicker>& PickerSlot() {
  static std::shared_ptr<FilePicker> picker = std::make_shared<DesktopFilePicker>();
  return picker;
}

}  // namespace

FilePicker& FilePicker::Current() { return *PickerSlot(); }

void FilePicker::SetCurrent(std::shared_ptr<FilePicker> picker) {
  // A null picker restores a fresh desktop one, so Current has an object to return.
  PickerSlot() = picker ? std::move(picker) : std::make_shared<DesktopFilePicker>();
}

}  // namespace dp
