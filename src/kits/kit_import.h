#pragma once

#include <functional>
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
// Kits made for other programs come the same road (ForeignReaderFor names
// the forms): a drumkit archive (".h2drumkit", a tar.gz of one folder with
// its "drumkit.xml") is unpacked off the main thread below the scratch
// folder under the caps of our own archives; a picked "drumkit.xml", or a
// folder holding one, is read where it is. So is a sample-mapped
// instrument (".sfz", or a folder holding one); a zip or tar.gz of one is
// unpacked first, its samples held to the same path rules. A kit folder of
// ours (holding "kit.txt", dropped from the desktop) is taken as an archive
// of it would be. The kit read is converted into
// the scratch folder (ForeignKitWriter, on worker threads, following
// Progress()) and becomes a user kit numbered, listed and left inactive as
// above, with a toast naming it and what was left out (each piece also
// logged). A drumkit that cannot be read or unpacked shows "File error" +
// " " + why, and leaves nothing behind either; so does a cancelled one
// (nothing shown).
//
// Owned by the KitController; its task runs on the controller. Main thread only.
class KitImport {
 public:
  static constexpr const char* kScratchFolder = "KitFromDevice";
  static constexpr const char* kCountKey = "countKiTFromDevice";
  static constexpr const char* kIdPrefix = "FromDevice";
  // The file types the picker offers, blank-separated extensions.
  static constexpr const char* kPickedTypes = "zip h2drumkit xml sfz tgz gz";

  // How a picked path that is no kit archive of ours is read: unpacked into
  // a folder first (archives of other programs) or read where it is, then
  // read by read (given the unpacked folder, ending with "/", or the picked
  // path). Worker threads call read.
  struct ForeignImport {
    bool isArchive = false;
    std::function<Result<ForeignKit>(const std::string& path)> read;
    bool isZip = false;  // an archive of zip form rather than tar
  };
  // The reader of path, or nothing when path is no kit of another program.
  static std::optional<ForeignImport> ForeignReaderFor(const std::string& path);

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
  // How the running import is going (the unpack of an archive of ours, the
  // reading and conversion of a kit of another program); null while none runs.
  std::shared_ptr<const ImportProgress> Progress() const { return IsBusy() ? progress_ : nullptr; }
  // Stops the running import; it then leaves nothing behind: no entry, no
  // kit folder, no scratch.
  void Cancel();

 private:
  Task ImportKit(std::string path);
  Task ImportForeignKit(std::string path, ForeignImport reader);
  bool IsCancelled() const { return progress_ && progress_->cancelled.load(); }
  // The next free "FromDevice" + N, the stored count moved to it.
  std::string NextId();
  // A new user entry id for document, its folder filled from the scratch
  // folder; on a failure the entry goes again, and the why is shown.
  bool AddKit(const std::string& id, JsonData document);

  KitController& kits_;
  TaskHandle running_;
  // Shared with the workers of the running import.
  std::shared_ptr<ImportProgress> progress_;
};

}  // namespace dp
