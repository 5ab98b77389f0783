/*
 * Checks the permission before IsBusy, so without it the prompt or settings page opens even while
 * a pick is pending.
 */
#include "services/device/file_picker.h"

namespace dp {

bool FilePicker::ReadyToPick() {
  switch (CheckPermission()) {
    case PickerPermission::ShouldAsk:
      OpenAppSettings();
      return false;
    case PickerPermission::Denied:
      RequestPermission();
      return false;
    case PickerPermission::Granted:
      break;
  }
  return !IsBusy();
}

}  // namespace dp
