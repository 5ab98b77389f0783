#include "kits/user_kits.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <utility>
#include <vector>

#include "board/json_data.h"
#include "board/json_data_ext.h"
#include "board/pad.h"
#include "kits/app_utils.h"
#include "kits/item_kit.h"
#include "kits/item_kit_url.h"
#include "kits/kit_controller.h"
#include "kits/packaged_folder.h"
#include "kits/util_file.h"
#include "platform/packaged_content.h"
#include "platform/prefs.h"
#include "platform/toast.h"
#include "services/engine/node.h"
#include "services/files/files.h"
#include "services/json/json.h"
#include "services/log/log.h"
#include "services/ui/text_input.h"
#include "services/web/web_get.h"

namespace dp {
namespace {

std::string DataFolder() { return AppUtils::PersistentDataPath(); }

std::string Trimmed(const std::string& text) {
  auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// "UserKit_2" before "UserKit_10": names compared with their trailing
// numbers as numbers.
bool NaturalLess(const std::string& a, const std::string& b) {
  auto split = [](const std::string& name) {
    std::size_t digits = name.size();
    while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') --digits;
    return std::pair<std::string_view, std::string_view>(std::string_view(name).substr(0, digits),
                                                         std::string_view(name).substr(digits));
  };
  auto [aStem, aNumber] = split(a);
  auto [bStem, bNumber] = split(b);
  if (aStem != bStem) return a < b;
  if (aNumber.size() != bNumber.size()) return aNumber.size() < bNumber.size();
  return aNumber < bNumber;
}

// Fills a work folder beside the kit's with the silent sounds (numbered
// labels in the document) and the document, then puts it in the place of the
// kit's empty folder in one rename: a kill leaves a whole kit, or a work
// folder the next start sweeps away, never a half kit.
Status WriteNewKit(const std::string& folder, JsonData& document, const std::vector<std::uint8_t>& silent) {
  std::string staged = DataFolder() + "/" + Files::WorkName(".incoming-", "XXXXXX");
  if (::mkdtemp(staged.data()) == nullptr) return Fail("Cannot create a folder beside " + folder);
  Status written;
  const std::pair<std::string_view, std::string_view> groups[] = {{kPadsGroup1, "PADS1_"}, {kPadsGroup2, "PADS2_"}};
  for (const auto& [group, label] : groups) {
    bool hasGroup = group == kPadsGroup1 ? document.pads_1.has_value() : document.pads_2.has_value();
    if (!hasGroup) continue;
    for (int i = 0; i < kPadCount && written; ++i) {
      std::string_view pad = PadName(kAllPads[i]);
      if (JsonItemPad* item = JsonDataExt::GetPad(document, pad, group)) {
        item->text = std::string(label) + std::to_string(i + 1);
      }
      written = Files::WriteBytes(staged + "/" + std::string(group) + "_" + std::string(pad) + ".wav", silent);
    }
  }
  if (written) written = Files::WriteText(staged + "/kit.txt", document.ToJson());
  std::string target = folder;
  while (target.size() > 1 && target.back() == '/') target.pop_back();
  // The kit's folder was made empty when its row was shown; a rename takes its place.
  if (written) written = Files::Move(staged, target);
  if (written) written = Files::SyncFolder(DataFolder());
  if (!written) (void)Files::DeleteRecursive(staged);
  return written;
}

}  // namespace

bool UserKits::IsFree(const std::string& id) const {
  return !kits_.listKitUser.Contains(id) && !Files::Exists(DataFolder() + "/" + id);
}

void UserKits::OnClickNewKit(Node& objInputKit) {
  const TextInput* input = kits_.inputKitName.Get();
  std::string typed = input ? input->Text() : std::string();
  if (Trimmed(typed).empty()) {
    Toast::Show("Name cannot empty!");
    return;
  }
  SettingsStore& store = Prefs::Current();
  // A kit of the next number may be left from a counter that was lost (a
  // settings file that was reset): it is never overwritten.
  do {
    kits_.CountUserKit += 1;
  } while (!IsFree("UserKit_" + std::to_string(kits_.CountUserKit)));
  store.SetInt("CountUserKit", kits_.CountUserKit);
  if (auto flushed = store.Flush(); !flushed) Log::Error("Save CountUserKit: " + flushed.error().message);

  std::string id = "UserKit_" + std::to_string(kits_.CountUserKit);
  KitUser def{id, typed, "User", id, "", ""};
  kits_.StartTask(GenerateNewKit(def));
  kits_.CreateObjUserItem(def);
  objInputKit.SetActive(false);
}

Task UserKits::GenerateNewKit(KitUser def) {
  std::string folder = DataFolder() + "/" + def.path + "/";
  UtilFile::DeleteAllFilesInDirectory(folder);
  UtilFile::CreateDir(folder);

  Result<WebResponse> templateKit = co_await WebGet(PackagedFolder::Url(packaged::kTemplateKit));
  if (!templateKit) {
    Log::Error("Template kit: " + templateKit.error().message);
    GiveUpNewKit(def.id, "no template kit");
    co_return;
  }
  auto document = JsonData::Parse(templateKit->Text());
  if (!document) {
    Log::Error("Template kit: " + document.error().message);
    GiveUpNewKit(def.id, "no template kit");
    co_return;
  }
  document->id = def.id;
  document->name = def.name;
  document->author = "User";

  Result<WebResponse> silent = co_await WebGet(PackagedFolder::Url(packaged::kSilentWav));
  if (!silent) {
    Log::Error("File Not found.");
    GiveUpNewKit(def.id, "no silent sound");
    co_return;
  }

  if (Status written = WriteNewKit(folder, *document, silent->bytes); !written) {
    GiveUpNewKit(def.id, written.error().message);
    co_return;
  }

  kits_.ChangePosItemKit();
  kits_.OnClickUsersKits();
  kits_.OnClickUse(def.id);
  kits_.SaveListKitUser();
}

void UserKits::GiveUpNewKit(const std::string& id, const std::string& why) {
  Log::Error("New kit " + id + " cannot be made: " + why);
  if (ItemKit** found = kits_.listKitUser.Find(id)) {
    ItemKit* item = *found;
    kits_.listKitUser.Remove(id);
    item->GetNode().Destroy();
  }
  if (auto removed = Files::DeleteRecursive(DataFolder() + "/" + id); !removed) Log::Error(removed.error().message);
  kits_.ChangePosItemKit();
  Toast::Show("The new kit cannot be made");
}

void UserKits::OnClickDeleteKit(const std::string& id) {
  // The button is disabled for both; a call from elsewhere is refused too.
  if (id == KitController::kDefaultKitId || id == kits_.KitActiveID) return;
  ItemKit** found = kits_.listKitUser.Find(id);
  if (!found) return;
  ItemKit* item = *found;
  Log::Info("Delete Kit " + id);

  // The folder leaves its place in one rename before the list forgets the
  // kit: a kill at any moment leaves the kit whole and listed, or a work
  // folder the next start removes.
  const std::string folder = DataFolder() + "/" + item->Path();
  std::string aside;
  if (Files::Exists(folder)) {
    static int counter = 0;
    do {
      aside = DataFolder() + "/" + Files::WorkName(".deleting-", std::to_string(counter++));
    } while (Files::Exists(aside));
    if (auto moved = Files::Move(folder, aside); !moved) {
      Log::Error("Delete kit " + id + ": " + moved.error().message);
      Toast::Show("The kit cannot be deleted");
      return;
    }
    if (auto synced = Files::SyncFolder(DataFolder()); !synced) Log::Error(synced.error().message);
  }

  kits_.listKitUser.Remove(id);
  SettingsStore& store = Prefs::Current();
  if (store.Has("UnLock_" + id)) {
    store.Delete("UnLock_" + id);
    if (auto flushed = store.Flush(); !flushed) Log::Error("Delete UnLock_" + id + ": " + flushed.error().message);
  }
  kits_.SaveListKitUser();
  item->GetNode().Destroy();
  if (!aside.empty()) {
    if (auto removed = Files::DeleteRecursive(aside); !removed)
      Log::Error("Delete kit " + id + ": " + removed.error().message);
  }
  kits_.ChangePosItemKit();
}

int UserKits::ListKitsFoundOnDisk() {
  auto folders = Files::ListFolders(DataFolder());
  if (!folders) return 0;
  std::vector<std::string> names;
  for (const std::string& folder : *folders) {
    std::string name = std::filesystem::path(folder).filename().string();
    // Work folders and the app's own folders are no kits.
    if (name.starts_with(".") || !KitController::CheckUserKitPath(name)) continue;
    names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end(), NaturalLess);

  int added = 0;
  for (const std::string& name : names) {
    bool isListed = false;
    for (const auto& [id, entry] : kits_.listKitUser.Entries()) isListed = isListed || entry->Path() == name;
    if (isListed) continue;
    const std::string documentPath = DataFolder() + "/" + name + "/kit.txt";
    if (!Files::IsFile(documentPath)) continue;
    auto text = Files::ReadText(documentPath, JsonLimits::kSmallDocumentBytes);
    auto document = text ? JsonData::Parse(*text) : Result<JsonData>(std::unexpected(text.error()));
    if (!document || !document->IsUsable()) {
      Log::Warning("Kit folder " + name + " is not listed: " + (document ? "no pads" : document.error().message));
      continue;
    }
    // A downloaded kit keeps its server id, so its row shows it is used.
    KitUser record{name,
                   document->name.empty() ? name : document->name,
                   document->author,
                   name,
                   document->youtube,
                   document->facebook};
    for (const auto& [id, server] : kits_.listKitURL.Entries()) {
      if (server->Path() == name) record = server->ToKitUser();
    }
    if (kits_.listKitUser.Contains(record.id)) continue;
    Log::Info("Kit found on disk and listed again: " + name);
    kits_.CreateObjUserItem(record);
    ++added;
  }
  return added;
}

}  // namespace dp
