/*
 * Keeps the kit screen's two lists, the user's kits and the server's, and the rows that show them.
 * Start builds the default kit, then the stored user list, then the stored server list, and last
 * starts UpdateListKits, which fetches a new server list and merges it through ApplyServerList.
 * Server kits are checked against the user's folders, so the user list has to be filled first.
 * Changes to either list are followed by the ChangePos methods, which place the rows and refresh
 * their marks. Downloading, importing, sharing and user kit editing are passed on to helpers.
 */
#include "kits/kit_controller.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <set>
#include <string_view>
#include <utility>

#include "kits/app_utils.h"
#include "kits/content_mirrors.h"
#include "kits/kit_download.h"
#include "kits/kit_import.h"
#include "kits/kit_list_window.h"
#include "kits/kit_share.h"
#include "kits/list_kit_default.h"
#include "kits/list_kit_user.h"
#include "kits/user_kits.h"
#include "platform/list_row.h"
#include "platform/packaged_content.h"
#include "platform/prefs.h"
#include "platform/toast.h"
#include "services/device/device.h"
#include "services/files/files.h"
#include "services/json/json.h"
#include "services/l10n/localization.h"
#include "services/log/log.h"
#include "services/ui/button.h"
#include "services/ui/rect_transform.h"
#include "services/ui/scroll_list.h"
#include "services/web/web_get.h"

namespace dp {
namespace {

// Settings shared by the controllers of the whole process, reached through the static setters and
// getters. An unset today means the device's own date.
struct CatalogueSettings {
  KitController::DailyLimit dailyLimit = KitController::DailyLimit::OncePerDay;
  std::function<std::string()> today;
  WebOptions webOptions;
  // A kit is some forty files of a few megabytes at most.
  UnpackLimits kitArchiveLimits{.maxEntryBytes = 64ull << 20, .maxTotalBytes = 256ull << 20, .maxEntries = 256};
};

CatalogueSettings& Settings() {
  static CatalogueSettings settings;
  return settings;
}

// Top-level entries of the data folder that belong to the app itself; a kit
// folder of that name would mix a kit into them or delete them with the kit.
constexpr std::array<std::string_view, 11> kOwnedFolders = {"KitDefault", "sounds",     "Midis",    "songs",
                                                            "SongUser",   "UserRecord", "ShareKit", "KitFromDevice",
                                                            "data",       "kit0",       "temp.kit"};
// Folders of kits made or imported on this device.
constexpr std::array<std::string_view, 2> kLocalKitPrefixes = {"UserKit_", "FromDevice"};

// What makes a name unusable as one folder directly inside the data folder.
Status CheckFolderName(std::string_view what, const std::string& value) {
  // Each test refuses one way for a listed name to reach outside its own folder. Examples are "/x"
  // and "C:x" as absolute, "a/b" for its separator and "a..b" for the two dots, which are refused
  // anywhere in the name.
  if (value.empty()) return Fail(std::string(what) + " is empty");
  if (value.front() == '/' || value.front() == '\\' || (value.size() > 1 && value[1] == ':')) {
    return Fail(std::string(what) + " \"" + value + "\" is absolute");
  }
  if (value.find('/') != std::string::npos || value.find('\\') != std::string::npos) {
    return Fail(std::string(what) + " \"" + value + "\" holds a separator");
  }
  if (value.find("..") != std::string::npos || value == ".") {
    return Fail(std::string(what) + " \"" + value + "\" climbs out of its folder");
  }
  for (std::string_view owned : kOwnedFolders) {
    if (value == owned) return Fail(std::string(what) + " \"" + value + "\" names a folder of the app");
  }
  // A download into a folder of that name would replace the program's log.
  if (value == AppUtils::kLogFileName) return Fail(std::string(what) + " \"" + value + "\" names the app's log file");
  return {};
}

std::string DataFolder() { return AppUtils::PersistentDataPath(); }

// The date in local time as year-month-day, so the daily limit turns over at local midnight. The
// ten characters and the closing zero fit the buffer.
std::string LocalDate() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

// The member pointer picks which button of the row is meant. A row without ListRow, or without
// that button, is left unbound.
void BindButton(const Node& row, WeakHandle<Button> ListRow::*part, std::function<void()> action) {
  const ListRow* parts = row.Get<ListRow>();
  if (Button* button = parts ? (parts->*part).Get() : nullptr) button->onClick.AddListener(std::move(action));
}

// The content node and the scroll list each hold the height, so both are set together. Without a
// scroll view only the node is sized.
void SetHeight(const WeakHandle<Node>& scroll, Node& content, float height) {
  RectTransform::Of(content).size.y = height;
  if (Node* view = scroll.Get()) {
    if (auto* list = view->Get<ScrollList>()) list->SetContentHeight(height);
  }
}

void SetShown(const WeakHandle<Node>& node, bool shown) {
  if (Node* found = node.Get()) found->SetActive(shown);
}

// The mirrors the stored server list was fetched from (absent: from a run
// that did not record them, taken as the mirrors in use).
constexpr const char* kKeyListMirror = "ListKitURLMirror";

// Row i sits at kFirstRowY - i * kRowStep, so row 2 is at -118 - 466 = -584. The content height
// grows by kRowHeight for each row on top of kBaseHeight: three user kits give 700 + 705 = 1405.
constexpr float kFirstRowY = -118;
constexpr float kRowStep = 233;
constexpr float kBaseHeight = 700;
constexpr float kRowHeight = 235;

}  // namespace

void KitController::SetDailyLimit(DailyLimit limit) { Settings().dailyLimit = limit; }
KitController::DailyLimit KitController::GetDailyLimit() { return Settings().dailyLimit; }
void KitController::SetToday(std::function<std::string()> today) { Settings().today = std::move(today); }
std::string KitController::Today() { return Settings().today ? Settings().today() : LocalDate(); }
void KitController::SetWebOptions(WebOptions options) { Settings().webOptions = std::move(options); }
const WebOptions& KitController::GetWebOptions() { return Settings().webOptions; }
void KitController::SetKitArchiveLimits(UnpackLimits limits) { Settings().kitArchiveLimits = limits; }
const UnpackLimits& KitController::GetKitArchiveLimits() { return Settings().kitArchiveLimits; }

// The id must pass the folder rules as well as the path. The path is further kept to characters a
// file name may hold and away from the prefixes of local kits: "UserKit_5" is refused, since a
// download there would replace a kit made on this device.
Status KitController::CheckServerKit(const std::string& id, const std::string& path) {
  if (auto ok = CheckFolderName("id", id); !ok) return ok;
  if (auto ok = CheckFolderName("path", path); !ok) return ok;
  for (char c : path) {
    if (Files::InvalidFileNameChars().find(c) != std::string::npos) {
      return Fail("path \"" + path + "\" holds a character a file name may not hold");
    }
  }
  for (std::string_view prefix : kLocalKitPrefixes) {
    if (path.starts_with(prefix)) return Fail("path \"" + path + "\" names a kit made on this device");
  }
  return {};
}

KitController::KitController() : fileUpdateKits(packaged::kServerKitList) {}
KitController::~KitController() = default;

// The helper is made at the first call and then kept, so later calls reach the same one and
// whatever state it holds. Users and Import work the same way.
KitDownload& KitController::Download() {
  if (!download_) download_ = std::make_unique<KitDownload>(*this);
  return *download_;
}

UserKits& KitController::Users() {
  if (!users_) users_ = std::make_unique<UserKits>(*this);
  return *users_;
}

// Looser than CheckServerKit: the prefixes of local kits are allowed here, because these are the
// user's own kits.
Status KitController::CheckUserKitPath(const std::string& path) { return CheckFolderName("path", path); }

KitImport& KitController::Import() {
  if (!import_) import_ = std::make_unique<KitImport>(*this);
  return *import_;
}

void KitController::ShowVideoRewardUnlockToDownloadKit(const std::string& id) {
  Download().ShowVideoRewardUnlockToDownloadKit(id);
}

void KitController::DownloadKitFromURL(ItemKitURL* kit, std::function<void()> onDone) {
  Download().DownloadKitFromURL(kit, std::move(onDone));
}

void KitController::ShareKit(const std::string& id) { KitShare::ShareKit(*this, id); }

void KitController::ShareDrumkit(const std::string& id) { KitShare::ShareDrumkit(*this, id); }

std::string KitController::RemoveInvalidChars(const std::string& filename) {
  return ItemKit::RemoveInvalidChars(filename);
}

void KitController::LoadKitFromDevice() { Import().LoadKitFromDevice(); }

Status KitController::CopyKitFromDevice(ItemKit& kit, std::optional<JsonData> dataKit) {
  return Import().CopyKitFromDevice(kit, std::move(dataKit));
}

// A linked content node is preferred. Without one a child node is made once and remembered through
// a weak handle, so if that child is destroyed the next call makes another. UrlContent does the
// same for the server rows.
Node& KitController::UserContent() {
  if (Node* content = contentKitUser.Get()) return *content;
  if (Node* own = ownUserContent_.Get()) return *own;
  Node& own = GetNode().AddChild("UserKits");
  ownUserContent_ = &own;
  return own;
}

Node& KitController::UrlContent() {
  if (Node* content = contentKitURL.Get()) return *content;
  if (Node* own = ownUrlContent_.Get()) return *own;
  Node& own = GetNode().AddChild("ServerKits");
  ownUrlContent_ = &own;
  return own;
}

void KitController::Start() {
  SettingsStore& store = Prefs::Current();
  isInit = false;
  // The stored id may name a kit that is gone by now; GetKitInUse then falls back to the default
  // kit.
  KitActiveID = store.Has("ActiveKit") ? store.GetText("ActiveKit") : kDefaultKitId;
  if (store.Has("CountUserKit")) CountUserKit = store.GetInt("CountUserKit");
  if (urlServerKit.empty()) urlServerKit = ContentMirrors::KitBases();

  // The window takes the distance down to the first row as a positive number, hence the sign
  // change. It must exist before ChangePosItemKitURL, which hands it the rows.
  serverWindow_ = std::make_shared<KitListWindow>(-kFirstRowY, kRowStep, kBaseHeight);
  serverWindow_->Follow(scrollKitList);
  // The default kit is built here on each start and is left out of the stored list, so it is there
  // even when nothing was saved.
  CreateObjUserItem({kDefaultKitId, "Belvaro", "Admin", kDefaultKitPath, "", ""});
  LoadStoredLists();

  SetShown(scrollKitList, false);
  SetShown(scrollUserKit, true);
  // The rows exist by now, so the active one can be marked and both lists laid out before the
  // refresh begins.
  SetInteracDeleteKit();
  ChangePosItemKit();
  ChangePosItemKitURL();

  isInit = true;
  countUpdateTry = 0;
  indexDownload = std::uniform_int_distribution<int>(0, static_cast<int>(urlServerKit.size()) - 1)(random_);
  StartTask(UpdateListKits());
}

// Fills the lists from the settings, the user's kits first because IsUsableServerKit compares
// server paths with theirs.
void KitController::LoadStoredLists() {
  SettingsStore& store = Prefs::Current();
  int gone = 0;
  if (store.Has("ListKitUser")) {
    auto list = ListKitUser::Parse(store.GetText("ListKitUser"));
    if (!list) Log::Warning("ListKitUser cannot be read and is taken as empty: " + list.error().message);
    for (const KitUser& kit : list ? list->kits : std::vector<KitUser>{}) {
      if (kit.id == kDefaultKitId) continue;
      Status safe = CheckFolderName("id", kit.id);
      if (safe) safe = CheckFolderName("path", kit.path);
      // A refused entry gets no row and is not counted in gone. It leaves the stored text at the
      // next save, which writes only kits that have a row.
      if (!safe) {
        Log::Warning("User kit \"" + kit.id + "\" skipped: " + safe.error().message);
        continue;
      }
      // A kit counts as present when its kit.txt is there; an empty or missing folder does not.
      if (Files::IsFile(DataFolder() + "/" + kit.path + "/kit.txt")) {
        CreateObjUserItem(kit);
      } else {
        ++gone;
      }
    }
  }
  // This stays false when the list is withheld or unreadable, and UpdateListKits then fetches even
  // if today's date is already recorded.
  hasStoredUrlList_ = false;
  // A list fetched from a mirror that is no longer in use names addresses
  // there: it waits for the refresh instead of offering downloads from them.
  const std::string mirrors = MirrorsInUse();
  if (store.Has("ListKitURLContent") && store.Has(kKeyListMirror) && store.GetText(kKeyListMirror) != mirrors) {
    Log::Info("Server kit list came from " + store.GetText(kKeyListMirror) + ", the mirror is now " + mirrors +
              ": it is fetched again before its kits are listed");
  } else if (store.Has("ListKitURLContent")) {
    auto list = ListKitDefault::Parse(store.GetText("ListKitURLContent"));
    if (list) {
      hasStoredUrlList_ = true;
      for (const KitDef& kit : list->kits) {
        if (IsUsableServerKit(kit)) CreateObjURLItem(kit);
      }
    } else {
      Log::Warning("ListKitURLContent cannot be read and is taken as absent: " + list.error().message);
    }
  }
  // Kits on disk that the stored list does not name (the settings were
  // reset, or a run ended before it saved the list) are the user's too; a
  // kit whose folder went (a delete that a kill cut short) leaves the list.
  if (Users().ListKitsFoundOnDisk() + gone > 0) SaveListKitUser();
}

// Besides the name rules this keeps one folder to one kit, across both lists.
bool KitController::IsUsableServerKit(const KitDef& kit) {
  Status safe = CheckServerKit(kit.id, kit.path);
  if (safe) {
    // Two kits in one folder would overwrite each other's files.
    if (auto taken = serverKitFolders_.find(kit.path); taken != serverKitFolders_.end() && taken->second != kit.id) {
      safe = Fail("path \"" + kit.path + "\" is the folder of " + taken->second);
    }
    for (const auto& [id, entry] : listKitUser.Entries()) {
      // The same id is let through: a downloaded kit stands in both lists with the same folder,
      // and its server row must remain.
      if (id != kit.id && entry->Path() == kit.path) safe = Fail("path \"" + kit.path + "\" is the folder of " + id);
    }
  }
  if (!safe) Log::Warning("Server kit \"" + kit.id + "\" skipped: " + safe.error().message);
  return static_cast<bool>(safe);
}

void KitController::OnDestroy() {
  // Set before the lists are emptied. A later SaveListKitUser would otherwise find no kits and
  // delete the stored list.
  isReleased_ = true;
  listKitUser.Clear();
  listKitURL.Clear();
  serverKitFolders_.clear();
}

// Null only when the default kit has no row either.
ItemKit* KitController::GetKitInUse() {
  if (!KitActiveID.empty()) {
    if (ItemKit** active = listKitUser.Find(KitActiveID)) return *active;
  }
  return GetKitFromID(kDefaultKitId);
}

ItemKit* KitController::GetKitFromID(const std::string& id) {
  ItemKit** found = listKitUser.Find(id);
  return found ? *found : nullptr;
}

// Tries the active kit first and then the default one. The result can still be empty or unusable
// when the default kit cannot be read, so callers have to look at it.
std::optional<JsonData> KitController::GetJsonDataDrumKitActive() {
  ItemKit* kit = GetKitInUse();
  if (kit) {
    auto data = kit->GetDataKitJson();
    if (data && data->IsUsable()) return data;
  }
  // The user plays on with the default kit, and is told why.
  ItemKit* fallback = GetKitFromID(kDefaultKitId);
  auto data = fallback ? fallback->GetDataKitJson() : std::nullopt;
  // The message names the kit when another one stepped in for it; the plain message is for a
  // default kit that fails itself.
  if (kit && kit != fallback) {
    Toast::ShowText(Localization::Instance().Get("The kit cannot be read") + ": " + kit->nameKit);
  } else if (!data || !data->IsUsable()) {
    Toast::Show("The kit cannot be read");
  }
  return data;
}

// Gives a path only for a file that exists, so nothing is returned for a sound the active kit
// lacks.
std::optional<std::string> KitController::GetClipDrumKitActive(const std::string& id) {
  ItemKit* kit = GetKitInUse();
  if (!kit) return std::nullopt;
  std::string path = kit->GetAudioClipPath(id);
  if (!Files::IsFile(path)) return std::nullopt;
  return path;
}

void KitController::OnClickUse(const std::string& id) {
  Log::Info("Use Kit " + id);
  // Choosing the active kit again does nothing, and an id without a row cannot become active.
  if (id == KitActiveID || !listKitUser.Contains(id)) return;
  // The id changes before the document is read, because GetJsonDataDrumKitActive finds its kit
  // through it. If that kit cannot be read, the id stays and the default kit's document is handed
  // on.
  KitActiveID = id;
  Prefs::Current().SetText("ActiveKit", id);
  auto document = GetJsonDataDrumKitActive();
  ChangePosItemKit();
  SetInteracDeleteKit();
  if (generateDrum) generateDrum(std::move(document));
}

void KitController::SaveListKitUser() {
  if (isReleased_) return;
  ListKitUser list;
  for (const auto& [id, entry] : listKitUser.Entries()) {
    // The default kit is left out, since Start makes it anew.
    if (id != kDefaultKitId) list.kits.push_back(entry->ToKitUser());
  }
  SettingsStore& store = Prefs::Current();
  // An empty list is stored as no key at all. When there was no key before, nothing changed and
  // the flush is skipped.
  if (!list.kits.empty()) {
    store.SetText("ListKitUser", list.ToJson());
  } else if (store.Has("ListKitUser")) {
    store.Delete("ListKitUser");
  } else {
    return;
  }
  if (auto flushed = store.Flush(); !flushed) Log::Error("Save ListKitUser: " + flushed.error().message);
}

void KitController::OnFinishEdit() {
  SettingsStore& store = Prefs::Current();
  store.SetText("ActiveKit", KitActiveID);
  if (auto flushed = store.Flush(); !flushed) Log::Error("Save ActiveKit: " + flushed.error().message);
}

// The button for a new kit belongs to the user's tab only, so the two tab methods show and hide it
// along with their scroll views.
void KitController::OnClickUsersKits() {
  SetShown(scrollKitList, false);
  SetShown(scrollUserKit, true);
  SetShown(btnNewKit, true);
}

void KitController::OnClickListKits() {
  SetShown(scrollKitList, true);
  SetShown(scrollUserKit, false);
  SetShown(btnNewKit, false);
}

ItemKit& KitController::CreateObjUserItem(const KitUser& kitUser) {
  // An id already listed gets its existing row back unchanged, so a repeated entry makes no second
  // row.
  if (ItemKit** existing = listKitUser.Find(kitUser.id)) return **existing;
  Node& row =
      itemKitSpawnUser.IsSet() ? itemKitSpawnUser.Instantiate(UserContent()) : UserContent().AddChild(kitUser.id);
  // A spawned template may already carry the component; a plain child node gets one added.
  ItemKit* item = row.Get<ItemKit>();
  if (!item) item = &row.Add<ItemKit>();
  item->Id(kitUser.id);
  item->NameKit(kitUser.name);
  item->Path(kitUser.path);
  item->Author(kitUser.author);
  item->Init();
  item->Youtube(kitUser.youtube);
  item->Facebook(kitUser.facebook);

  // The button actions hold a weak handle and the id, not the controller or the row, so a click
  // after the controller is gone does nothing.
  WeakHandle<KitController> self(this);
  std::string id = kitUser.id;
  BindButton(row, &ListRow::btnShare, [self, id] {
    if (!self) return;
    // A hook that is set takes over the click entirely; the built-in action runs only without one.
    // Delete and download follow the same pattern.
    if (self->onShareKit) {
      self->onShareKit(id);
    } else {
      self->ShareKit(id);
    }
  });
  BindButton(row, &ListRow::btnShareDrumkit, [self, id] {
    if (self) self->ShareDrumkit(id);
  });
  BindButton(row, &ListRow::btnUse, [self, id] {
    if (self) self->OnClickUse(id);
  });
  BindButton(row, &ListRow::btnDelete, [self, id] {
    if (!self) return;
    if (self->onAskDeleteKit) {
      self->onAskDeleteKit(id);
    } else {
      self->OnClickDeleteKit(id);
    }
  });
  listKitUser.Add(id, item);
  return *item;
}

std::string KitController::MirrorPrefixed(const std::string& address) {
  // An empty address stays empty: the row then shows the default icon.
  if (address.empty() || address.find("http") != std::string::npos || urlServerKit.empty()) return address;
  int mirror = std::uniform_int_distribution<int>(0, static_cast<int>(urlServerKit.size()) - 1)(random_);
  return urlServerKit[mirror] + address;
}

ItemKitURL& KitController::CreateObjURLItem(const KitDef& kitDef) {
  if (ItemKitURL** existing = listKitURL.Find(kitDef.id)) return **existing;
  Node& row = itemKitSpawnList.IsSet() ? itemKitSpawnList.Instantiate(UrlContent()) : UrlContent().AddChild(kitDef.id);
  ItemKitURL* item = row.Get<ItemKitURL>();
  if (!item) item = &row.Add<ItemKitURL>();
  item->Id(kitDef.id);
  item->NameKit(kitDef.name);
  item->Path(kitDef.path);
  item->Author(kitDef.author);
  item->SetUrlYoutube(kitDef.youtube);
  item->SetUrlFacebook(kitDef.facebook);
  // The addresses are kept as listed beside the prefixed ones, because ApplyServerList compares
  // against the listed form.
  item->listedUrl = kitDef.url;
  item->listedUrlImage = kitDef.url_image;
  item->url = MirrorPrefixed(kitDef.url);
  item->urlImage = MirrorPrefixed(kitDef.url_image);
  if (!item->iconDef) item->iconDef = iconDef;
  item->iconCache = iconCache_;
  // Init looks for the icon at once, so the path, icon address, default icon and cache have to be
  // in place before it.
  item->Init();

  WeakHandle<KitController> self(this);
  std::string id = kitDef.id;
  BindButton(row, &ListRow::btnDownload, [self, id] {
    if (!self) return;
    if (self->onDownloadKit) {
      self->onDownloadKit(id);
    } else {
      self->ShowVideoRewardUnlockToDownloadKit(id);
    }
  });
  listKitURL.Add(id, item);
  // Claims the folder for this id; IsUsableServerKit refuses it to other ids while the entry
  // stands.
  serverKitFolders_.emplace(kitDef.path, id);
  return *item;
}

void KitController::ChangePosItemKit() {
  auto entries = listKitUser.Entries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    RectTransform::Of(entries[i].second->GetNode()).localPosition = {0, kFirstRowY - kRowStep * static_cast<float>(i)};
  }
  SetHeight(scrollUserKit, UserContent(), kBaseHeight + kRowHeight * static_cast<float>(entries.size()));
  // Server rows switch between download and used here, so this has to run after a kit joins or
  // leaves the user list.
  for (const auto& [id, entry] : listKitURL.Entries()) entry->SetInUse(listKitUser.Contains(id));
}

void KitController::ChangePosItemKitURL() {
  auto entries = listKitURL.Entries();
  std::vector<WeakHandle<ItemKitURL>> rows;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    RectTransform::Of(entries[i].second->GetNode()).localPosition = {0, kFirstRowY - kRowStep * static_cast<float>(i)};
    entries[i].second->SetInUse(listKitUser.Contains(entries[i].first));
    // The window gets weak handles because ApplyServerList can destroy a row. It is given the full
    // set again whenever rows are added or removed.
    rows.emplace_back(entries[i].second);
  }
  if (serverWindow_) serverWindow_->SetRows(std::move(rows));
  // The info node takes the place after the last row, which is why the height below counts one
  // more. With four kits it sits at -118 - 932 = -1050, and the height is 700 + 5 * 235 = 1875.
  if (Node* info = contentKitInfo.Get()) {
    info->SetActive(true);
    RectTransform::Of(*info).localPosition = {0, kFirstRowY - kRowStep * static_cast<float>(entries.size())};
  }
  SetHeight(scrollKitList, UrlContent(), kBaseHeight + kRowHeight * static_cast<float>(entries.size() + 1));
}

// Has to follow a change of KitActiveID: the row with that id is told it is in use and the others
// that they are not.
void KitController::SetInteracDeleteKit() {
  for (const auto& [id, entry] : listKitUser.Entries()) entry->SetInUse(id == KitActiveID);
}

void KitController::OnClickNewKit(Node& objInputKit) { Users().OnClickNewKit(objInputKit); }

Task KitController::GenerateNewKit(KitUser def) { return Users().GenerateNewKit(std::move(def)); }

void KitController::OnClickDeleteKit(const std::string& id) { Users().OnClickDeleteKit(id); }

// Joins the bases with spaces in their order. The text is compared whole with the stored one, so a
// changed order counts as a change of mirrors too.
std::string KitController::MirrorsInUse() const {
  std::string text;
  for (const std::string& base : urlServerKit) text += (text.empty() ? "" : " ") + base;
  return text;
}

// Picks the mirror for the next try; at least one must exist. While there have been fewer tries
// than mirrors, the draw repeats until it differs from the previous pick. With three mirrors that
// holds for tries 0, 1 and 2, and later draws may repeat one.
int KitController::NextMirror() {
  int count = static_cast<int>(urlServerKit.size());
  std::uniform_int_distribution<int> draw(0, count - 1);
  int mirror = draw(random_);
  if (countUpdateTry < count) {
    while (count > 1 && mirror == indexDownload) mirror = draw(random_);
    indexDownload = mirror;
  }
  return mirror;
}

// Each pass is one try, and the conditions are looked at again before it. A failed request moves
// on to another pass, while a list that arrives but cannot be read ends the task.
Task KitController::UpdateListKits() {
  while (true) {
    if (!Device::Instance().IsNetworkReachable()) co_return;
    SettingsStore& store = Prefs::Current();
    // Overridden mirrors are fetched from regardless of the date. With the daily limit on, the
    // date alone is not enough to skip: a stored list must also have been loaded.
    bool isLimited = GetDailyLimit() == DailyLimit::OncePerDay && !ContentMirrors::IsOverridden();
    if (isLimited && hasStoredUrlList_ && store.Has("DateUpdate") && store.GetText("DateUpdate") == Today()) {
      co_return;
    }
    if (urlServerKit.empty()) co_return;
    // The count lives in the controller and starts at zero in Start, so the cap covers the whole
    // stay on the screen.
    if (countUpdateTry >= kMaxUpdateTries) {
      Log::Warning("Cannot load data kits! No more tries on this screen");
      co_return;
    }
    // NextMirror reads countUpdateTry, so it is called before the count goes up.
    std::string address = urlServerKit[NextMirror()] + fileUpdateKits;
    countUpdateTry += 1;
    // The list is a few kilobytes: the download stops where its reader would refuse it.
    WebOptions options = Settings().webOptions;
    // Taking the smaller value means this can only tighten the configured limit.
    options.maxBodyBytes = std::min(options.maxBodyBytes, JsonLimits::kSmallDocumentBytes);
    Result<WebResponse> response = co_await WebGet(address, options);
    if (!response) {
      Log::Warning("Cannot load data kits!");
      continue;
    }
    ApplyServerList(response->Text());
    co_return;
  }
}

// Merges a fetched list into the rows. Text that cannot be read changes neither the rows nor the
// stored list and returns false.
bool KitController::ApplyServerList(const std::string& text) {
  auto list = ListKitDefault::Parse(text);
  if (!list) {
    Log::Warning("Data kits not read: " + list.error().message);
    return false;
  }
  ListKitDefault kept;
  std::set<std::string> keptIds;
  bool moved = false;
  for (const KitDef& kit : list->kits) {
    if (ItemKitURL** known = listKitURL.Find(kit.id)) {
      // The row stays (its icon, its download); the addresses are the new list's.
      ItemKitURL& item = **known;
      // The listed forms are compared because MirrorPrefixed draws a mirror at random: the
      // prefixed address could differ though the server changed nothing, and the icon would be
      // dropped for it.
      if (item.listedUrl != kit.url) {
        item.listedUrl = kit.url;
        item.url = MirrorPrefixed(kit.url);
      }
      if (item.listedUrlImage != kit.url_image) {
        item.listedUrlImage = kit.url_image;
        item.SetIconAddress(MirrorPrefixed(kit.url_image));
      }
    } else {
      // A refused kit is missing from kept as well, so it is not stored and not offered at the
      // next start.
      if (!IsUsableServerKit(kit)) continue;
      CreateObjURLItem(kit);
      moved = true;
    }
    keptIds.insert(kit.id);
    kept.kits.push_back(kit);
  }
  // A kit the server no longer offers is no longer offered here either; one
  // whose download is on its way keeps its row until the next list.
  for (const std::string& id : listKitURL.Ids()) {
    ItemKitURL* item = *listKitURL.Find(id);
    if (keptIds.contains(id) || item->isLoading) continue;
    // The folder is given up only if this id holds the claim. New kits were checked in the loop
    // above, so a freed path can be claimed from the next list on.
    if (auto folder = serverKitFolders_.find(item->Path()); folder != serverKitFolders_.end() && folder->second == id) {
      serverKitFolders_.erase(folder);
    }
    // The row leaves the list before its node is destroyed, so no entry is left pointing at it.
    listKitURL.Remove(id);
    item->GetNode().Destroy();
    moved = true;
  }
  SettingsStore& store = Prefs::Current();
  // The list, its mirrors and its date are written together before one flush. LoadStoredLists
  // needs the mirrors to decide whether the list may be shown, and UpdateListKits needs the date
  // to skip a second fetch that day.
  store.SetText("ListKitURLContent", kept.ToJson());
  store.SetText(kKeyListMirror, MirrorsInUse());
  if (GetDailyLimit() == DailyLimit::OncePerDay) store.SetText("DateUpdate", Today());
  if (auto flushed = store.Flush(); !flushed) Log::Error("Save ListKitURLContent: " + flushed.error().message);
  hasStoredUrlList_ = true;
  // Changed addresses alone do not move rows, so the layout runs only after a row was added or
  // removed.
  if (moved) ChangePosItemKitURL();
  return true;
}

}  // namespace dp
