#include "kits/kit_import.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "kits/app_utils.h"
#include "kits/item_kit.h"
#include "kits/kit_archive.h"
#include "kits/kit_controller.h"
#include "kits/util_file.h"
#include "platform/prefs.h"
#include "platform/toast.h"
#include "services/device/file_picker.h"
#include "services/engine/node.h"
#include "services/files/files.h"
#include "services/json/json.h"
#include "services/l10n/localization.h"
#include "services/log/log.h"
#include "services/zip/zip_archive.h"

namespace dp {
namespace {

std::string DataFolder() { return AppUtils::PersistentDataPath(); }
std::string ScratchFolder() { return DataFolder() + "/" + KitImport::kScratchFolder + "/"; }

std::string Term(const std::string& term) { return Localization::Instance().Get(term); }

}  // namespace

void KitImport::LoadKitFromDevice() {
  FilePicker& picker = FilePicker::Current();
  if (!picker.ReadyToPick()) return;
  // The scratch folder is shared: one import at a time.
  if (IsBusy()) {
    Log::Warning("Import kit: an import is still running");
    return;
  }
  WeakHandle<KitController> kits(&kits_);
  picker.PickFile("zip", [kits](std::optional<std::string> path) {
    if (KitController* controller = kits.Get()) controller->Import().OnPicked(std::move(path));
  });
}

void KitImport::OnPicked(std::optional<std::string> path) {
  if (!path) {
    Log::Info("Operation cancelled");
    return;
  }
  if (IsBusy()) {
    Log::Warning("Import kit: an import is still running, " + *path + " is left");
    return;
  }
  running_ = kits_.StartTask(ImportKit(std::move(*path)));
}

namespace {

// The scratch folder is emptied when the import ends, whatever its outcome:
// a refused archive leaves nothing behind, an imported one only its kit.
class ScratchCleaner {
 public:
  explicit ScratchCleaner(std::string folder) : folder_(std::move(folder)) {}
  ~ScratchCleaner() {
    if (auto removed = Files::DeleteRecursive(folder_); !removed) Log::Error("Import kit: " + removed.error().message);
  }
  ScratchCleaner(const ScratchCleaner&) = delete;
  ScratchCleaner& operator=(const ScratchCleaner&) = delete;

 private:
  std::string folder_;
};

}  // namespace

Task KitImport::ImportKit(std::string path) {
  Log::Info("Import kit " + path);
  const std::string scratch = ScratchFolder();
  UtilFile::DeleteAllFilesInDirectory(scratch);
  UtilFile::CreateDir(scratch);
  ScratchCleaner cleaner(scratch);
  if (Files::Extension(path) != ".zip") {
    Toast::Show("File not support");
    co_return;
  }
  // A file that is no archive at all was picked by mistake: it is not
  // supported, rather than broken.
  if (Files::IsFile(path) && !ZipArchive::IsZipArchive(path)) {
    Log::Error("Import kit: " + path + " is not a zip archive");
    Toast::Show("File not support");
    co_return;
  }

  // An archive without a kit at its root is refused before it is unpacked:
  // a small archive of large entries never fills the disk for nothing.
  if (auto names = ZipArchive::ListEntries(path); names && std::ranges::find(*names, "kit.txt") == names->end()) {
    Log::Error("Import kit: " + path + " holds no kit.txt at its root");
    Toast::Show("File not support");
    co_return;
  }

  Status unpacked = co_await KitArchive::UnpackReplacing(path, scratch);
  if (!unpacked) {
    Log::Error("Import kit: " + unpacked.error().message);
    Toast::ShowText(Term("File error") + " " + unpacked.error().message);
    co_return;
  }

  const std::string documentPath = scratch + "kit.txt";
  if (!Files::IsFile(documentPath)) {
    Log::Error("Import kit: " + path + " holds no kit.txt at its root");
    Toast::Show("File not support");
    co_return;
  }
  auto text = Files::ReadText(documentPath, JsonLimits::kSmallDocumentBytes);
  if (!text) {
    Log::Error("Import kit: " + text.error().message);
    Toast::Show("File not support");
    co_return;
  }
  auto document = JsonData::Parse(*text);
  if (!document || !document->IsUsable()) {
    Log::Error("Import kit: " + documentPath + ": " +
               (document ? std::string("the kit has no pads") : document.error().message));
    Toast::Show("File not support");
    co_return;
  }

  SettingsStore& store = Prefs::Current();
  int number = (store.Has(kCountKey) ? store.GetInt(kCountKey) : 0) + 1;
  // A kit of that number may be left from a counter that was lost: it is
  // never overwritten.
  auto isTaken = [this](const std::string& id) {
    return kits_.listKitUser.Contains(id) || Files::Exists(DataFolder() + "/" + id);
  };
  while (isTaken(kIdPrefix + std::to_string(number))) ++number;
  const std::string id = kIdPrefix + std::to_string(number);
  store.SetInt(kCountKey, number);
  if (auto flushed = store.Flush(); !flushed)
    Log::Error("Save " + std::string(kCountKey) + ": " + flushed.error().message);

  KitUser record{id, document->name, document->author, id, document->youtube, document->facebook};
  ItemKit& entry = kits_.CreateObjUserItem(record);
  if (Status copied = CopyKitFromDevice(entry, std::move(*document)); !copied) {
    // No half kit: the entry and its folder go again.
    kits_.listKitUser.Remove(id);
    entry.GetNode().Destroy();
    (void)Files::DeleteRecursive(DataFolder() + "/" + id);
    kits_.ChangePosItemKit();
    Toast::ShowText(Term("File error") + " " + copied.error().message);
    co_return;
  }
  kits_.SaveListKitUser();
  kits_.ChangePosItemKit();
  if (kits_.onShowUserKit) kits_.onShowUserKit(id);
  Toast::Show("Kit imported");
}

Status KitImport::CopyKitFromDevice(ItemKit& kit, std::optional<JsonData> dataKit) {
  const std::string scratch = ScratchFolder();
  const std::string target = DataFolder() + "/" + kit.Path() + "/";
  UtilFile::DeleteAllFilesInDirectory(target);
  UtilFile::CreateDir(target);
  Status result;
  if (dataKit) {
    dataKit->name = kit.nameKit;
    dataKit->id = kit.id;
    Log::Info("Copy Kit " + dataKit->name);
    // Moved rather than copied: the unpack has already written and synced
    // every file beside the kit, and copying a kit's sounds once more, each
    // synced on its own, would hold the frame loop for a fifth of a second.
    if (auto files = Files::ListFiles(scratch); files) {
      for (const std::string& file : *files) {
        std::string name = std::filesystem::path(file).filename().string();
        if (auto moved = Files::Move(file, target + name); !moved) Log::Error(moved.error().message);
      }
      if (auto synced = Files::SyncFolder(target); !synced) Log::Error(synced.error().message);
    } else {
      Log::Error(files.error().message);
    }
    if (auto written = Files::WriteText(target + "kit.txt", dataKit->ToJson()); !written) {
      Log::Error("Failed create kit.txt " + written.error().message);
      result = std::unexpected(written.error());
    }
  }
  kit.Init();
  kits_.SetInteracDeleteKit();
  kits_.OnClickUsersKits();
  return result;
}

}  // namespace dp
