#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kits/foreign_kit.h"
#include "services/engine/await_request.h"
#include "services/result.h"

namespace dp {

// A kit archive from the server or the device turned into a kit folder. The
// archive is checked and unpacked off the main thread (ZipUnpackJob) into a
// fresh folder beside the target, within the kit caps
// (KitController::GetKitArchiveLimits); only a whole, safe archive then
// replaces the target folder, whose earlier files all go. A refused archive
// leaves the target and every other folder as they were.
//
// Main thread only; one unpack per target folder at a time.
class KitArchive {
 public:
  // co_await the result: ok, or why the archive was refused.
  // progress (none: not watched) follows the bytes unpacked, and its cancel
  // refuses the archive as a broken one is refused.
  static AwaitRequest<Status> UnpackReplacing(std::string archivePath, std::string folder,
                                              std::shared_ptr<ImportProgress> progress = nullptr);
  // Looks at the unpacked folder (its path ends with "/") before it replaces
  // the target; a failure refuses the archive.
  using Check = std::function<Status(const std::string& unpacked)>;
  // A downloaded archive: its bytes are written to archivePath off the main
  // thread as well, then unpacked from there and checked with check.
  static AwaitRequest<Status> UnpackReplacing(std::vector<std::uint8_t> bytes, std::string archivePath,
                                              std::string folder, Check check);
  // The check of a kit: a folder (ending with "/") whose "kit.txt" reads as a
  // kit document with a pad group.
  static Status CheckKitFolder(const std::string& folder);
};

}  // namespace dp
