#pragma once

#include "services/device/desktop_dialogs.h"
#include "services/device/share_sheet.h"

namespace dp {

// The desktop has no share sheet: it saves a copy of the file where the user
// chooses (a zenity or kdialog save dialog). Main thread only.
class DesktopShareSheet : public ShareSheet {
 public:
  void Share(const ShareRequest& request, Done onDone) override;

 private:
  DesktopDialogs dialogs_;
};

}  // namespace dp
