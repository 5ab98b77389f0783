/*
 * Turns one kit into a single file in the share folder and passes that file to the system's share
 * sheet. ShareKit and ShareDrumkit look the kit up by id, while ShareKitFile is given the entry.
 * Each empties the folder, builds its file under a name made from the kit's name, and ends in Open
 * with the request that Message fills. When packing, writing or copying fails, the error is
 * logged, a toast tells the user and the sheet is not opened.
 */
#include "kits/kit_share.h"

#include <string_view>

#include "kits/app_utils.h"
#include "kits/hydrogen_drumkit_writer.h"
#include "kits/item_kit.h"
#include "kits/kit_controller.h"
#include "kits/util_file.h"
#include "platform/ads_settings.h"
#include "platform/toast.h"
#include "services/archive/tar_archive.h"
#include "services/device/device.h"
#include "services/files/files.h"
#include "services/log/log.h"
#include "services/zip/zip_archive.h"

namespace dp {
namespace {

std::string DataFolder() { return AppUtils::PersistentDataPath(); }

// The share folder, emptied: each share leaves only its own file there.
std::string FreshShareFolder() {
  // The path ends in "/", so callers append a file name directly. Each call empties the folder
  // again, so a share that needs several paths must call once and build them all from that result,
  // as ShareDrumkit does.
  std::string folder = DataFolder() + "/" + KitShare::kShareFolder + "/";
  UtilFile::DeleteAllFilesInDirectory(folder);
  UtilFile::CreateDir(folder);
  return folder;
}

// A file name holds at most 255 bytes, and the writer's temporary beside the
// file adds ".tmp-<pid>-<n>": a long kit name is cut, at the start of a
// character, so that both fit.
std::string FileName(const std::string& kitName, std::string_view suffix) {
  // This leaves 223 bytes for name and suffix together: with the 12 bytes of "_belvaro.zip" the
  // name may take 211. The subtraction below is unsigned, so a suffix must be shorter than 223
  // bytes.
  constexpr std::size_t kMaxFileName = 255 - 32;
  std::string name = ItemKit::RemoveInvalidChars(kitName);
  const std::size_t room = kMaxFileName - suffix.size();
  if (name.size() > room) {
    // name[cut] is the first byte dropped. While it is a UTF-8 continuation byte, the cut moves
    // back: a three-byte character at 210 to 212 with room 211 gives a cut at 210, so the whole
    // character goes.
    std::size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  return name + std::string(suffix);
}

void TellNotShared() { Toast::Show("The kit cannot be shared"); }

// The callback captures nothing, so it does not need the kit or the request to exist when the
// result arrives. Outcomes other than Shared are only logged.
void Open(const ShareRequest& request) {
  ShareSheet::Current().Share(request, [](ShareResult result) {
    Log::Info(std::string("Share result: ") + ShareOutcomeName(result.outcome) + ", selected app: " + result.targetApp);
    if (result.outcome == ShareOutcome::Shared) Toast::Show("Kit shared");
  });
}

}  // namespace

std::string KitShare::StoreLink() {
  return std::string(ads_settings::kStoreDetailsPrefix) + Device::Instance().PackageId();
}

ShareRequest KitShare::Message(const std::string& filePath, const std::string& kitName) {
  return {filePath, "Share Kit", "Name Kit : " + kitName + "\nAuthor : User", StoreLink()};
}

void KitShare::ShareKit(KitController& kits, const std::string& id) {
  Log::Info("Share Kit " + id);
  ItemKit* kit = kits.GetKitFromID(id);
  // An unknown id ends here, before the share folder is emptied.
  if (!kit) return;
  std::string source = DataFolder() + "/" + kit->Path();
  std::string archive = FreshShareFolder() + FileName(kit->nameKit, kArchiveSuffix);
  UtilFile::DeleteIfExits(archive);
  if (auto packed = ZipArchive::PackFolder(source, archive); !packed) {
    Log::Error("Share Kit " + id + ": " + packed.error().message);
    TellNotShared();
    return;
  }
  if (!Files::IsFile(archive)) return;
  Open(Message(archive, kit->nameKit));
}

void KitShare::ShareDrumkit(KitController& kits, const std::string& id) {
  Log::Info("Share Kit " + id + " as a drumkit");
  ItemKit* kit = kits.GetKitFromID(id);
  if (!kit) return;
  std::optional<JsonData> document = kit->GetDataKitJson();
  if (!document) {
    Log::Error("Share Kit " + id + ": no kit document in " + kit->getFullPath());
    TellNotShared();
    return;
  }
  // The list entry's name and author replace those of the document read, for the exported copy
  // only; nothing here saves them back to the kit.
  document->name = kit->nameKit;
  document->author = kit->autor;
  const std::string shareFolder = FreshShareFolder();
  const std::string staging = shareFolder + "drumkit/";
  // The archive's one folder is named after the kit, as its readers expect.
  std::string rootName = ItemKit::RemoveInvalidChars(kit->nameKit);
  // The id stands in when cleaning leaves no name, when the name begins with a dot (which covers
  // "." and "..") or when it is over 200 bytes. Unlike the archive's file name, a long folder name
  // is replaced, not cut.
  if (rootName.empty() || rootName.front() == '.' || rootName.size() > 200) rootName = id;
  const std::string archive = shareFolder + FileName(kit->nameKit, kDrumkitSuffix);
  Status shared = HydrogenDrumkitWriter::WriteFolder(*document, kit->getFullPath(), staging);
  if (shared) shared = TarArchive::PackFolder(staging, rootName, archive);
  // Staging is removed whether or not the packing worked, and before the sheet opens. A failed
  // removal is logged but does not turn a good archive into a failed share.
  if (auto removed = Files::DeleteRecursive(staging); !removed) Log::Error(removed.error().message);
  if (!shared) {
    Log::Error("Share Kit " + id + ": " + shared.error().message);
    TellNotShared();
    return;
  }
  Open(Message(archive, kit->nameKit));
}

void KitShare::ShareKitFile(const ItemKit& kit) {
  std::string source = DataFolder() + "/" + kit.Path() + "/" + kit.id + ".kit";
  std::string target = FreshShareFolder() + FileName(kit.nameKit, kFileSuffix);
  UtilFile::DeleteIfExits(target);
  if (!Files::IsFile(source)) return;
  if (!UtilFile::Copy(source, target)) {
    Log::Error("Share Kit " + kit.id + ": cannot copy " + source);
    TellNotShared();
    return;
  }
  Open(Message(target, kit.nameKit));
}

}  // namespace dp
