#include "kits/kit_import.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "kits/app_utils.h"
#include "kits/foreign_kit_writer.h"
#include "kits/hydrogen_drumkit_reader.h"
#include "kits/item_kit.h"
#include "kits/kit_archive.h"
#include "kits/kit_controller.h"
#include "kits/sfz_reader.h"
#include "kits/util_file.h"
#include "platform/prefs.h"
#include "platform/toast.h"
#include "services/archive/tar_archive.h"
#include "services/device/file_picker.h"
#include "services/engine/node.h"
#include "services/engine/worker_pool.h"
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
  picker.PickFile(kPickedTypes, [kits](std::optional<std::string> path) {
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
  progress_ = std::make_shared<ImportProgress>();
  running_ = kits_.StartTask(ImportKit(std::move(*path)));
}

void KitImport::Cancel() {
  if (!IsBusy() || !progress_) return;
  Log::Info("Import kit: cancelled");
  progress_->cancelled = true;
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

namespace {

// The files directly inside folder (not its sub-folders) copied into scratch.
Status CopyFolderFiles(const std::string& folder, const std::string& scratch) {
  auto files = Files::ListFiles(folder);
  if (!files) return std::unexpected(files.error());
  for (const std::string& file : *files) {
    if (Status copied = Files::Copy(file, scratch + std::filesystem::path(file).filename().string()); !copied)
      return copied;
  }
  return {};
}

std::string LowerName(const std::string& path) {
  std::string name = std::filesystem::path(path).filename().string();
  std::ranges::transform(name, name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return name;
}

bool IsInstrumentName(const std::string& name) { return LowerName(name).ends_with(".sfz"); }

// An instrument file, or the folder it is in (an unpacked archive's root,
// whose other folders its samples may use).
Result<ForeignKit> ReadInstrument(const std::string& at) {
  if (Files::IsFile(at)) return SfzReader::Read(at);
  auto found = SfzReader::FindInstrument(at);
  if (!found) return std::unexpected(found.error());
  return SfzReader::Read(*found, at);
}

// What an unpacked archive of another program holds: an instrument, or else
// a drumkit.
Result<ForeignKit> ReadUnpacked(const std::string& folder) {
  if (SfzReader::FindInstrument(folder)) return ReadInstrument(folder);
  return HydrogenDrumkitReader::Read(folder);
}

}  // namespace

std::optional<KitImport::ForeignImport> KitImport::ForeignReaderFor(const std::string& path) {
  const auto readDrumkit = [](const std::string& at) { return HydrogenDrumkitReader::Read(at); };
  const std::string name = LowerName(path);
  if (Files::Extension(path) == ".h2drumkit") return ForeignImport{true, readDrumkit};
  if (name.ends_with(".tar.gz") || name.ends_with(".tgz") || name.ends_with(".tar"))
    return ForeignImport{true, ReadUnpacked};
  const bool isDrumkitFile =
      std::filesystem::path(path).filename() == HydrogenDrumkitReader::kDocumentName && Files::IsFile(path);
  if (isDrumkitFile || Files::IsFile(Files::Join(path, HydrogenDrumkitReader::kDocumentName)))
    return ForeignImport{false, readDrumkit};
  if (IsInstrumentName(path) && Files::IsFile(path)) return ForeignImport{false, ReadInstrument};
  if (Files::IsFolder(path) && !Files::IsFile(Files::Join(path, "kit.txt")) && SfzReader::FindInstrument(path))
    return ForeignImport{false, ReadInstrument};
  // A zip of an instrument rather than of a kit of ours.
  if (Files::Extension(path) == ".zip" && Files::IsFile(path)) {
    if (auto names = ZipArchive::ListEntries(path);
        names && std::ranges::find(*names, "kit.txt") == names->end() && std::ranges::any_of(*names, IsInstrumentName))
      return ForeignImport{true, ReadInstrument, true};
  }
  return std::nullopt;
}

Task KitImport::ImportKit(std::string path) {
  Log::Info("Import kit " + path);
  if (auto foreign = ForeignReaderFor(path)) {
    co_await ImportForeignKit(std::move(path), std::move(*foreign));
    co_return;
  }
  const std::string scratch = ScratchFolder();
  UtilFile::DeleteAllFilesInDirectory(scratch);
  UtilFile::CreateDir(scratch);
  ScratchCleaner cleaner(scratch);
  if (Files::IsFolder(path) && Files::IsFile(Files::Join(path, "kit.txt"))) {
    // A kit folder of ours (dropped from the desktop): its files, as an
    // archive of it would hold them.
    if (Status copied = CopyFolderFiles(path, scratch); !copied) {
      Log::Error("Import kit: " + copied.error().message);
      Toast::ShowText(Term("File error") + " " + copied.error().message);
      co_return;
    }
  } else {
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
    Status unpacked = co_await KitArchive::UnpackReplacing(path, scratch, progress_);
    // A cancelled import says nothing more: the user asked for it.
    if (IsCancelled()) co_return;
    if (!unpacked) {
      Log::Error("Import kit: " + unpacked.error().message);
      Toast::ShowText(Term("File error") + " " + unpacked.error().message);
      co_return;
    }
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

  const std::string id = NextId();
  if (!AddKit(id, std::move(*document))) co_return;
  if (kits_.onShowUserKit) kits_.onShowUserKit(id);
  Toast::Show("Kit imported");
}

namespace {

AwaitRequest<Result<ForeignKit>> ReadForeignKit(std::string path, KitImport::ForeignImport reader, std::string unpacked,
                                                std::shared_ptr<ImportProgress> progress) {
  return AwaitRequest<Result<ForeignKit>>([path = std::move(path), reader = std::move(reader),
                                           unpacked = std::move(unpacked),
                                           progress = std::move(progress)](auto done) mutable {
    WorkerPool::Instance().Run<Result<ForeignKit>>(
        [path, reader, unpacked, progress]() -> Result<ForeignKit> {
          if (!reader.isArchive) return reader.read(path);
          UnpackLimits limits = KitController::GetKitArchiveLimits();
          limits.cancel = &progress->cancelled;
          Status opened = reader.isZip ? ZipArchive::Unpack(path, unpacked, limits)
                                       : TarArchive::Unpack(path, unpacked, limits, &progress->cancelled);
          if (!opened) return std::unexpected(opened.error());
          return reader.read(unpacked + "/");
        },
        std::move(done));
  });
}

// The toast of an imported kit: its name, and what was left out (one piece
// named, more counted; the log names every piece), short enough for the
// toast's two lines.
std::string ImportedText(const std::string& name, const std::vector<std::string>& notes) {
  if (notes.empty()) return "Imported " + name;
  if (notes.size() == 1) return "Imported " + name + " without: " + notes.front();
  return "Imported " + name + ": " + std::to_string(notes.size()) + " pieces left out (the log names them)";
}

}  // namespace

Task KitImport::ImportForeignKit(std::string path, ForeignImport reader) {
  const std::string scratch = ScratchFolder();
  UtilFile::DeleteAllFilesInDirectory(scratch);
  UtilFile::CreateDir(scratch);
  ScratchCleaner cleaner(scratch);
  auto progress = std::make_shared<ImportProgress>();
  progress_ = progress;

  // The samples of an archive are unpacked into a sub-folder of the scratch
  // folder: only its top-level files become the kit.
  Result<ForeignKit> kit = co_await ReadForeignKit(path, std::move(reader), scratch + "source", progress);
  if (progress->cancelled.load()) {
    Log::Info("Import kit: " + path + " cancelled");
    co_return;
  }
  if (!kit) {
    Log::Error("Import kit: " + kit.error().message);
    Toast::ShowText(Term("File error") + " " + kit.error().message);
    co_return;
  }
  Result<ForeignKitWriter::Written> written = co_await ForeignKitWriter::Write(std::move(*kit), scratch, progress);
  if (progress->cancelled.load()) {
    Log::Info("Import kit: " + path + " cancelled");
    co_return;
  }
  if (!written) {
    Log::Error("Import kit: " + path + ": " + written.error().message);
    Toast::ShowText(Term("File error") + " " + written.error().message);
    co_return;
  }
  for (const std::string& note : written->notes) Log::Warning("Import kit " + path + ": " + note);
  JsonData& document = written->document;
  if (document.name.empty()) document.name = std::filesystem::path(path).stem().string();
  const std::string id = NextId();
  const std::string name = document.name;
  if (!AddKit(id, std::move(document))) co_return;
  Toast::ShowText(ImportedText(name, written->notes));
  if (kits_.onShowUserKit) kits_.onShowUserKit(id);
}

std::string KitImport::NextId() {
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
  return id;
}

bool KitImport::AddKit(const std::string& id, JsonData document) {
  KitUser record{id, document.name, document.author, id, document.youtube, document.facebook};
  ItemKit& entry = kits_.CreateObjUserItem(record);
  if (Status copied = CopyKitFromDevice(entry, std::move(document)); !copied) {
    // No half kit: the entry and its folder go again.
    kits_.listKitUser.Remove(id);
    entry.GetNode().Destroy();
    (void)Files::DeleteRecursive(DataFolder() + "/" + id);
    kits_.ChangePosItemKit();
    Toast::ShowText(Term("File error") + " " + copied.error().message);
    return false;
  }
  kits_.SaveListKitUser();
  kits_.ChangePosItemKit();
  return true;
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
        // The document is written last, below: a folder with a kit.txt is a
        // kit to the next start, which must never find one half moved.
        if (name == "kit.txt") continue;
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
