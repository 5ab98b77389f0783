/*
 * Unpacks a zip into a fresh folder beside the target and swaps it in only when the unpacking and
 * the optional check have succeeded. Both UnpackReplacing forms lead to UnpackInto, which starts a
 * ZipUnpackJob; the job's answer runs the check, then Replace, and finally resolves the awaited
 * request. On a failed unpack or check the fresh folder is deleted and the target is not touched.
 * CheckKitFolder is a check that callers can pass for kits.
 */
#include "kits/kit_archive.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <utility>

#include "board/json_data.h"
#include "kits/kit_controller.h"
#include "services/files/files.h"
#include "services/json/json.h"
#include "services/zip/zip_unpack_job.h"

namespace dp {
namespace {

// The parent of "data/kit1/" would come out as "data/kit1" itself, and the work folder would then
// land inside the folder to be replaced. A lone "/" is kept.
std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Puts the unpacked folder in the place of the old one. The old one is moved
// aside first, so a failed move puts it back as it was.
Status Replace(const std::string& staged, const std::string& folder) {
  // The staged folder's name is unique, so the name derived from it for the old folder is too.
  std::string old = staged + ".old";
  bool hadFolder = Files::Exists(folder);
  if (hadFolder) {
    if (auto moved = Files::Move(folder, old); !moved) return moved;
  }
  if (auto moved = Files::Move(staged, folder); !moved) {
    if (hadFolder) (void)Files::Move(old, folder);
    return moved;
  }
  // The old files go only after the new folder stands in their place. A failed delete does not
  // turn the replacement into an error.
  if (hadFolder) (void)Files::DeleteRecursive(old);
  // The moves changed entries of the parent, so that is the folder to sync. A bare relative name
  // has an empty parent, which means the current folder.
  std::string parent = std::filesystem::path(folder).parent_path().string();
  return Files::SyncFolder(parent.empty() ? "." : parent);
}

// Null bytes mean that the archive already lies at archivePath; otherwise the job is given the
// bytes along with that path.
AwaitRequest<Status> UnpackInto(std::shared_ptr<std::vector<std::uint8_t>> bytes, std::string archivePath,
                                std::string folder, KitArchive::Check check,
                                std::shared_ptr<ImportProgress> progress = nullptr) {
  return AwaitRequest<Status>([bytes = std::move(bytes), archivePath = std::move(archivePath),
                               folder = WithoutTrailingSlash(std::move(folder)), check = std::move(check),
                               progress = std::move(progress)](auto done) {
    std::string parent = std::filesystem::path(folder).parent_path().string();
    if (auto created = Files::CreateFolders(parent); !created) return done(created);
    // A name of its own beside the target: no kit folder can be in its way,
    // and the next start sweeps it away when this run is killed.
    std::string pattern = parent + "/" + Files::WorkName(".incoming-", "XXXXXX");
    // mkdtemp writes the chosen name over the X characters in place, so pattern holds the real
    // folder name afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) {
      return done(Fail("Cannot create a folder beside " + folder + ": " + std::strerror(errno)));
    }
    std::string staged = pattern;
    UnpackLimits limits = KitController::GetKitArchiveLimits();
    if (progress) {
      limits.progress = &progress->fraction;
      limits.cancel = &progress->cancelled;
    }
    // The progress is kept alive by the answer, which the job holds until it has unpacked.
    auto onUnpacked = [staged, folder, check = std::move(check), done = std::move(done), progress](Status unpacked) {
      // The check runs on the staged folder, while the target still has its earlier files. It is
      // handed the path with the "/" it expects.
      if (unpacked && check) unpacked = check(staged + "/");
      if (!unpacked) {
        (void)Files::DeleteRecursive(staged);
        return done(unpacked);
      }
      Status replaced = Replace(staged, folder);
      if (!replaced) (void)Files::DeleteRecursive(staged);
      done(replaced);
    };
    if (bytes) {
      ZipUnpackJob::StartFromBytes(std::move(*bytes), archivePath, staged, limits, std::move(onUnpacked));
    } else {
      ZipUnpackJob::Start(archivePath, staged, limits, std::move(onUnpacked));
    }
  });
}

}  // namespace

// No check is passed on, so the archive's content is not examined beyond what the unpacking itself
// refuses.
AwaitRequest<Status> KitArchive::UnpackReplacing(std::string archivePath, std::string folder,
                                                 std::shared_ptr<ImportProgress> progress) {
  return UnpackInto(nullptr, std::move(archivePath), std::move(folder), nullptr, std::move(progress));
}

AwaitRequest<Status> KitArchive::UnpackReplacing(std::vector<std::uint8_t> bytes, std::string archivePath,
                                                 std::string folder, Check check) {
  return UnpackInto(std::make_shared<std::vector<std::uint8_t>>(std::move(bytes)), std::move(archivePath),
                    std::move(folder), std::move(check));
}

Status KitArchive::CheckKitFolder(const std::string& folder) {
  const std::string document = folder + "kit.txt";
  // The plain test comes first so that a missing document gets its own message instead of a read
  // error.
  if (!Files::IsFile(document)) return Fail("the archive holds no kit.txt at its root");
  auto text = Files::ReadText(document, JsonLimits::kSmallDocumentBytes);
  if (!text) return std::unexpected(text.error());
  auto kit = JsonData::Parse(*text);
  if (!kit) return Fail(document + ": " + kit.error().message);
  if (!kit->IsUsable()) return Fail(document + ": the kit has no pads");
  return {};
}

}  // namespace dp
