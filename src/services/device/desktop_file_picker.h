#pragma once

#include "services/device/desktop_dialogs.h"
#include "services/device/file_picker.h"

namespace dp {

// The desktop picker: no storage permission to ask for, a zenity or kdialog
// file dialog, and "cancelled" when neither is installed. Main thread only.
class DesktopFilePicker : public FilePicker {
 public:
  PickerPermission CheckPermission() override { return PickerPermission::Granted; }
  void RequestPermission() override;
  void OpenAppSettings() override;
  bool IsBusy() const override { return dialogs_.IsRunning(); }
  void PickFile(const std::string& extension, Answer answer) override;

 private:
  DesktopDialogs dialogs_;
};

}  // namespace dp
