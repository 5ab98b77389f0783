#pragma once

#include <memory>
#include <optional>
#include <string>

#include "board/json_data.h"
#include "kits/foreign_kit.h"
#include "services/engine/task.h"
#include "services/engine/task_handle.h"
#include "services/result.h"

namespace dp {

class ItemKit;
class KitController;

// A kit archive picked on the device (one shared by another user, say)
// imported as a new user kit "FromDevice" + N, N counted by the stored
// "countKiTFromDevice". The archive is unpacked off the main thread into the
// scratch folder "KitFromDevice" of the data folder, its "kit.txt" read with
// the caps of every JSON, and its top-level files moved into the new kit's
// folder. The new kit is listed last and not made active.
//
// What the user sees when an archive is refused:
//   picker cancelled                     nothing ("Operation cancelled" logged)
//   not ".zip" (letter case counts)      "File not support"
//   unsafe or broken archive             "File error" + " " + why
//   a file that is no zip archive        "File not support"
//   no "kit.txt" at the archive's root   "File not support"
//   a "kit.txt" that is not JSON, is not
//   a kit or has neither pad group       "File not support" (why logged)
// A refused archive adds nothing to the list, leaves every kit folder as it
// was and nothing of itself: the scratch folder goes when an import ends.
//
// Owned by the KitController; its task runs on the controller. Main thread only.
class KitImport {
 public:
  static constexpr const char* kScratchFolder = "KitFromDevice";
  static constexpr const char* kCountKey = "countKiTFromDevice";
  static constexpr const char* kIdPrefix = "FromDevice";

  explicit KitImport(KitController& kits) : kits_(kits) {}

  // The import button: the storage permission, then the picker for a zip.
  void LoadKitFromDevice();
  // The picker's answer.
  void OnPicked(std::optional<std::string> path);
  // Fills kit's folder from the scratch folder: its files (not its
  // sub-folders) and dataKit as "kit.txt", named and numbered as the entry.
  Status CopyKitFromDevice(ItemKit& kit, std::optional<JsonData> dataKit);
  // An archive is being unpacked or copied.
  bool IsBusy() const { return running_.IsRunning(); }
  // How the running import is going; null while none runs.
  const ImportProgress* Progress() const { return IsBusy() ? progress_.get() : nullptr; }
  // Stops the running import; it then leaves nothing behind: no entry, no
  // kit folder, no scratch.
  void Cancel();

 private:
  Task ImportKit(std::string path);
  bool IsCancelled() const { return progress_ && progress_->cancelled.load(); }

  KitController& kits_;
  TaskHandle running_;
  // Shared with the workers of the running import.
  std::shared_ptr<ImportProgress> progress_;
};

}  // namespace dp
