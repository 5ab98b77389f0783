#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "services/device/file_picker.h"

namespace dp {

// A picker answered by a script: tests, and the program's automation steps
// "pick PATH" / "pick cancel". An answer given before the request waits for
// it; a request made before its answer waits for the answer (without holding
// the frame loop, which must keep running for the script to reach its next
// step). Answers are delivered on the main thread at the next drain. Main
// thread only.
class ScriptedFilePicker : public FilePicker {
 public:
  PickerPermission CheckPermission() override { return permission_; }
  void RequestPermission() override;
  void OpenAppSettings() override { ++settingsOpened_; }
  bool IsBusy() const override { return pending_.has_value() || delivering_ > 0; }
  void PickFile(const std::string& extension, Answer answer) override;

  // The answer to the next request (std::nullopt = the user cancelled).
  void Answer(std::optional<std::string> path);

  void SetPermission(PickerPermission permission) { permission_ = permission; }
  // What RequestPermission turns the permission into (the user's choice).
  void SetPermissionAfterRequest(PickerPermission permission) { afterRequest_ = permission; }

  int PermissionRequests() const { return permissionRequests_; }
  int SettingsOpened() const { return settingsOpened_; }
  // The extension of every request so far, in order.
  const std::vector<std::string>& Requests() const { return requests_; }
  bool HasPendingRequest() const { return pending_.has_value(); }

 private:
  void Deliver(FilePicker::Answer answer, std::optional<std::string> path);

  PickerPermission permission_ = PickerPermission::Granted;
  std::optional<PickerPermission> afterRequest_;
  std::deque<std::optional<std::string>> answers_;
  std::optional<FilePicker::Answer> pending_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  int delivering_ = 0;
  int permissionRequests_ = 0;
  int settingsOpened_ = 0;
  std::vector<std::string> requests_;
};

}  // namespace dp
