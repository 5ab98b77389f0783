/*
 * Lists sound packs, user kits and the WAV files of the chosen one, and hands a chosen file to
 * PadSoundReplacer. Selecting a pack leads to one of three paths: load its folder, download it
 * first, or show a rewarded video that unlocks it and then starts the download. These paths end in
 * LoadFolderGroup, which fills listPathClip and the sound rows whose buttons look paths up by
 * name. isBusy guards selecting, using and closing while a task runs. Rows are found again by node
 * name, so a row's name has to equal its pack or kit id.
 */
#include "editing/change_sound_dialog_controller.h"

#include <filesystem>
#include <random>
#include <utility>

#include "board/board_edit_mode.h"
#include "board/logic_drum_audio.h"
#include "editing/pad_sound_replacer.h"
#include "kits/app_utils.h"
#include "kits/content_mirrors.h"
#include "kits/item_kit.h"
#include "kits/kit_controller.h"
#include "kits/packaged_folder.h"
#include "kits/util_file.h"
#include "platform/api_ads.h"
#include "platform/ask_ads.h"
#include "platform/list_row.h"
#include "platform/packaged_content.h"
#include "platform/prefs.h"
#include "platform/toast.h"
#include "services/engine/node.h"
#include "services/files/files.h"
#include "services/l10n/localization.h"
#include "services/log/log.h"
#include "services/ui/animator.h"
#include "services/ui/button.h"
#include "services/ui/image_view.h"
#include "services/ui/rect_transform.h"
#include "services/ui/scroll_list.h"
#include "services/ui/text_label.h"
#include "services/ui/toggle.h"
#include "services/web/web_get.h"
#include "services/zip/zip_archive.h"

namespace dp {
namespace {

// One set of options shared by all pickers. Each download copies it at its start, so a later
// SetWebOptions affects only downloads that begin after it.
WebOptions& DownloadOptions() {
  static WebOptions options;
  return options;
}

void SetText(Node& item, const std::string& text) {
  const ListRow* parts = item.Get<ListRow>();
  if (TextLabel* label = parts ? parts->title.Get() : nullptr) label->text = text;
}

// Moves the row vertically only; x stays as the template set it.
void Place(Node& item, float y) {
  RectTransform& rect = RectTransform::Of(item);
  rect.localPosition = {rect.localPosition.x, y};
}

// The scroll list a content node belongs to.
ScrollList* ListOf(Node* content) {
  // The search begins at the content node itself and climbs through its parents. A null content
  // gives null, which lets SetContentHeight be called without a list.
  for (Node* node = content; node; node = node->Parent()) {
    if (auto* list = node->Get<ScrollList>()) return list;
  }
  return nullptr;
}

void SetContentHeight(Node* content, float height) {
  if (ScrollList* list = ListOf(content)) list->SetContentHeight(height);
}

void OnClick(Node& node, std::function<void()> action) {
  if (auto* button = node.Get<Button>()) button->onClick.AddListener(std::move(action));
}

// Needed before a suffix is added to a folder name: "packs/Drum/" has to become "packs/Drum", or
// ".download" would land inside the folder.
std::string WithoutSlash(const std::string& folder) {
  return folder.ends_with('/') ? folder.substr(0, folder.size() - 1) : folder;
}

// The archive name goes into the address as it is; only its blanks are
// written the way a web address carries them ("Kendang Rampak.zip"). A file
// address is a path as written (the shipped tree as the mirror), so it keeps
// its blanks.
std::string AddressOf(const std::string& base, const std::string& archive) {
  if (base.starts_with("file://")) return base + archive;
  std::string address = base;
  for (char c : archive) {
    if (c == ' ') {
      address += "%20";
    } else {
      address += c;
    }
  }
  return address;
}

// Works on its own copy, so the name used as key stays unchanged: "snare_01" is shown as "SNARE
// 01". The cast to unsigned char is required because toupper is undefined for negative char
// values.
std::string LabelOf(std::string name) {
  for (char& c : name) {
    if (c == '_') c = ' ';
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return name;
}

}  // namespace

void ChangeSoundDialogController::SetWebOptions(WebOptions options) { DownloadOptions() = std::move(options); }

ChangeSoundDialogController::ChangeSoundDialogController() {
  RegisterMethod("OnCloseComplete", [this] { OnCloseComplete(); });
  // std::function needs a copyable callable; sharing the engine lets copies of the function draw
  // from one sequence instead of repeating it.
  auto engine = std::make_shared<std::mt19937>(std::random_device{}());
  random = [engine](int count) { return std::uniform_int_distribution<int>(0, count - 1)(*engine); };
}

// The pointer goes into itemSoundPacks and is invalid once BuildPackList refills it. Code that
// runs later therefore keeps the id and looks the pack up again.
ItemSoundPack* ChangeSoundDialogController::FindPack(const std::string& id) {
  for (ItemSoundPack& pack : itemSoundPacks) {
    if (pack.id == id) return &pack;
  }
  return nullptr;
}

void ChangeSoundDialogController::Open() {
  if (isShow) return;
  GetNode().SetActive(true);
  if (auto* animator = GetNode().Get<Animator>()) animator->SetTrigger("Open");
  // User kits are listed anew at each opening, so added or removed kits show up; the packs come
  // from a fixed table and are built once.
  BuildKitList();
  isShow = true;
  if (!isBuilt_) {
    isBuilt_ = true;
    BuildPackList();
    // OnClickTabSoundPack returns early if the pack tab is already marked, so the flag is cleared
    // first. The call then shows that tab and selects the "Drum" pack.
    isSoundPackTab = false;
    OnClickTabSoundPack();
  }
  AskAds("banner", ApiAds::HideBanner());
}

// Refused while busy, because a running task still updates this dialog's rows.
void ChangeSoundDialogController::Close() {
  if (isBusy) {
    Toast::Show("Please wait");
    return;
  }
  if (!isShow) return;
  if (auto* animator = GetNode().Get<Animator>()) {
    animator->SetTrigger("Close");
  } else {
    OnCloseComplete();
  }
}

void ChangeSoundDialogController::OnCloseComplete() {
  GetNode().SetActive(false);
  isShow = false;
}

void ChangeSoundDialogController::BuildPackList() {
  itemSoundPacks.clear();
  const std::string data = AppUtils::PersistentDataPath();
  for (const SoundPackRow& row : kSoundPackTable) {
    ItemSoundPack pack{std::string(row.id),     std::string(row.name), data + std::string(row.folder), true, false,
                       std::string(row.archive)};
    // Only packs with an archive read their state from the settings. The lock key is stored the
    // other way round from its name: 1 means unlocked, and a missing key reads as 0, so a new pack
    // starts locked. Without settings a downloadable pack counts as locked and not downloaded.
    if (!pack.url.empty() && Prefs::HasCurrent()) {
      pack.locked = Prefs::Current().GetInt("LockSoundPack_" + pack.id, 0) == 0;
      pack.downloaded = Prefs::Current().GetInt("DownloadSoundPack_" + pack.id, 0) == 1;
    } else if (!pack.url.empty()) {
      pack.locked = true;
      pack.downloaded = false;
    }
    itemSoundPacks.push_back(std::move(pack));
  }
  Node* list = contentPack.Get();
  // itemSoundPacks is complete by now, so FindPack works even when there is no list or row
  // template to show.
  if (!list || !objSoundPack.IsSet()) return;
  list->DestroyChildrenImmediate();
  for (std::size_t i = 0; i < itemSoundPacks.size(); ++i) {
    const ItemSoundPack& pack = itemSoundPacks[i];
    Node& item = objSoundPack.Instantiate(*list);
    // The id as node name is what SelectItem, ShowChild and OnClickItemPack search for.
    item.SetName(pack.id);
    const ListRow* parts = item.Get<ListRow>();
    if (Node* lock = parts ? parts->lock.Get() : nullptr) lock->SetActive(pack.locked);
    if (Node* loading = parts ? parts->loading.Get() : nullptr) loading->SetActive(false);
    if (ImageView* image = parts ? parts->icon.Get() : nullptr) {
      const std::string own = packaged::PackIconPath(pack.id);
      // Without a packaged folder there is nothing to check against, and the pack's own icon is
      // assumed to exist. Otherwise a missing file selects the fallback icon.
      const bool hasOwn = PackagedFolder::Path().empty() || Files::IsFile(Files::Join(PackagedFolder::Path(), own));
      image->resource = hasOwn ? own : std::string(packaged::kFallbackPackIcon);
    }
    SetText(item, pack.name);
    // Rows step down by 172: the first three sit at -84, -256 and -428. The content height below
    // allows 185 per row, so three rows give 10 + 555 = 565.
    Place(item, -84.0f - 172.0f * static_cast<float>(i));
    WeakHandle<ChangeSoundDialogController> self(this);
    // The button keeps a weak handle and its own copy of the id, since the loop's pack reference
    // does not last until the click.
    OnClick(item, [self, id = pack.id] {
      if (auto* picker = self.Get()) picker->OnClickItemPack(id);
    });
  }
  SetContentHeight(list, 10.0f + 185.0f * static_cast<float>(itemSoundPacks.size()));
}

void ChangeSoundDialogController::BuildKitList() {
  Node* list = contentKit.Get();
  if (!list) return;
  // Old rows go even when no kit controller is linked, so no row remains for a kit that can't be
  // looked up.
  list->DestroyChildrenImmediate();
  KitController* kits = kitController.Get();
  if (!kits || !objSoundKit.IsSet()) return;
  int count = 0;
  for (const auto& [id, kit] : kits->listKitUser.Entries()) {
    Node& item = objSoundKit.Instantiate(*list);
    item.SetName(kit->id);
    SetText(item, kit->nameKit);
    Place(item, -84.0f - 172.0f * static_cast<float>(count));
    WeakHandle<ChangeSoundDialogController> self(this);
    OnClick(item, [self, id = kit->id] {
      if (auto* picker = self.Get()) picker->OnClickItemKit(id);
    });
    ++count;
  }
  SetContentHeight(list, 10.0f + 185.0f * static_cast<float>(count));
}

void ChangeSoundDialogController::SwitchTabs() {
  // Set without notifying, so bringing the toggles in line does not run their listeners and start
  // another tab change.
  if (Toggle* toggle = togglePack.Get()) toggle->SetIsOnWithoutNotify(isSoundPackTab);
  if (Toggle* toggle = toggleKit.Get()) toggle->SetIsOnWithoutNotify(!isSoundPackTab);
  if (Node* view = scrollViewPack.Get()) view->SetActive(isSoundPackTab);
  if (Node* view = scrollViewKit.Get()) view->SetActive(!isSoundPackTab);
}

void ChangeSoundDialogController::OnClickTabSoundPack() {
  if (isSoundPackTab) return;
  isSoundPackTab = true;
  SwitchTabs();
  OnClickItemPack("Drum");
}

void ChangeSoundDialogController::OnClickTabSoundKit() {
  if (!isSoundPackTab) return;
  isSoundPackTab = false;
  SwitchTabs();
  Node* list = contentKit.Get();
  // The first kit is selected at once. With no user kits nothing is loaded, and the sound list
  // keeps its previous content.
  if (list && list->ChildCount() > 0) OnClickItemKit(list->Child(0).Name());
}

// Recolours the whole list in one pass, which also clears the earlier selection; there is no
// separate record of the selected row.
void ChangeSoundDialogController::SelectItem(Node* list, const std::string& name) {
  if (!list) return;
  for (Node* item : list->Children()) {
    if (auto* background = item->Get<ImageView>())
      background->color = item->Name() == name ? colorSelected : colorNormal;
  }
}

// The member pointer chooses which ListRow link to show or hide, so the lock and loading marks
// share one lookup. A missing list, row or link is skipped silently.
void ChangeSoundDialogController::ShowChild(const std::string& packId, WeakHandle<Node> ListRow::*part, bool show) {
  Node* list = contentPack.Get();
  Node* item = list ? list->FindChild(packId) : nullptr;
  const ListRow* parts = item ? item->Get<ListRow>() : nullptr;
  if (Node* node = parts ? (parts->*part).Get() : nullptr) node->SetActive(show);
}

void ChangeSoundDialogController::OnClickItemPack(const std::string& id) {
  if (isBusy) {
    Toast::Show("Please wait");
    return;
  }
  ItemSoundPack* pack = FindPack(id);
  if (!pack) return;
  Node* list = contentPack.Get();
  if (list) {
    // With a list linked, only packs that have a row in it can be chosen.
    if (!list->FindChild(id)) return;
    SelectItem(list, id);
  }
  // The order matters: an unlocked and downloaded pack loads straight away, an unlocked one
  // downloads, and only a locked one goes on to the video.
  if (!pack->locked && pack->downloaded) {
    Log::Info("Load sound " + pack->path);
    StartTask(LoadFolderGroup(pack->path));
    return;
  }
  if (!pack->locked) {
    StartDownload(id);
    return;
  }
  // No answer from the ads counts as not ready.
  if (!AskAds("reward", ApiAds::IsRewardReady()).value_or(false)) {
    Toast::Show("Reward ads not ready");
    return;
  }
  WeakHandle<ChangeSoundDialogController> self(this);
  AskAds("reward", ApiAds::ShowRewardVideo([self, id](bool isReward) {
           ChangeSoundDialogController* picker = self.Get();
           if (!picker) return;
           if (!isReward) {
             Toast::Show("Reward ads failed");
             return;
           }
           // Looked up again by id, because time has passed while the video played.
           ItemSoundPack* unlocked = picker->FindPack(id);
           if (!unlocked) return;
           if (Prefs::HasCurrent()) {
             // Saved and flushed before the download begins, so a failed download does not cost
             // the user the unlock: the next click goes directly to StartDownload.
             Prefs::Current().SetInt("LockSoundPack_" + id, 1);
             if (const Status flushed = Prefs::Current().Flush(); !flushed)
               Log::Error("Save settings " + flushed.error().message);
           }
           unlocked->locked = false;
           picker->ShowChild(id, &ListRow::lock, false);
           picker->StartDownload(id);
         }));
}

void ChangeSoundDialogController::StartDownload(const std::string& id) {
  // The mark goes on before the task starts and comes off in the callback, for success and failure
  // alike.
  ShowChild(id, &ListRow::loading, true);
  WeakHandle<ChangeSoundDialogController> self(this);
  StartTask(DownloadSoundPackZip(id, [self, id](bool isSuccess) {
    ChangeSoundDialogController* picker = self.Get();
    if (!picker) return;
    picker->ShowChild(id, &ListRow::loading, false);
    ItemSoundPack* pack = picker->FindPack(id);
    if (!isSuccess || !pack) {
      Toast::Show("Donwload data error");
      return;
    }
    if (Prefs::HasCurrent()) {
      // Written only after the archive was unpacked, because this flag later makes OnClickItemPack
      // load the folder without downloading.
      Prefs::Current().SetInt("DownloadSoundPack_" + id, 1);
      if (const Status flushed = Prefs::Current().Flush(); !flushed)
        Log::Error("Save settings " + flushed.error().message);
    }
    pack->downloaded = true;
    picker->StartTask(picker->LoadFolderGroup(pack->path));
  }));
}

void ChangeSoundDialogController::OnClickItemKit(const std::string& id) {
  if (isBusy) {
    Toast::Show("Please wait");
    return;
  }
  KitController* kits = kitController.Get();
  // Find returns a pointer to the stored kit pointer, so both levels are checked before use.
  ItemKit* const* listed = kits ? kits->listKitUser.Find(id) : nullptr;
  ItemKit* kit = listed ? *listed : nullptr;
  if (!kit) return;
  if (Node* list = contentKit.Get()) {
    if (!list->FindChild(id)) return;
    SelectItem(list, id);
  }
  Log::Info("Load sound " + kit->id);
  StartTask(LoadFolderGroup(kit->getFullPath()));
}

// The archive is unpacked whole into a scratch folder first: an archive the
// zip rules refuse, or one that does not come out whole, leaves the pack's
// folder as it was. Only then is the old content cleared and replaced.
bool ChangeSoundDialogController::UnpackPack(const std::string& archive, const ItemSoundPack& pack) {
  // The scratch folder is a sibling of the pack's folder: "packs/Drum/" gives "packs/Drum" and
  // "packs/Drum.download". Clearing the target therefore can't remove the fresh files. Leftovers
  // from an earlier attempt are deleted before unpacking.
  const std::string folder = WithoutSlash(pack.path);
  const std::string scratch = folder + ".download";
  (void)Files::DeleteRecursive(scratch);
  if (const Status unpacked = ZipArchive::Unpack(archive, scratch); !unpacked) {
    Log::Error("Unpack sound pack " + archive + ": " + unpacked.error().message);
    (void)Files::DeleteRecursive(scratch);
    return false;
  }
  UtilFile::DeleteAllFilesInDirectory(folder);
  Status placed;
  // The scratch folder can be moved into place only if the name is free. If the folder still
  // stands after clearing, the archive, already proven to unpack, is unpacked again directly into
  // it.
  if (!Files::Exists(folder)) {
    placed = Files::Move(scratch, folder);
  } else {
    placed = ZipArchive::Unpack(archive, folder);
  }
  (void)Files::DeleteRecursive(scratch);
  if (!placed) {
    Log::Error("Unpack sound pack " + archive + ": " + placed.error().message);
    return false;
  }
  return true;
}

// Both parameters are taken by value: the coroutine suspends during the download, and references
// to the caller's strings could be gone when it resumes. onDone receives false at once for an
// unknown pack or one without an archive.
Task ChangeSoundDialogController::DownloadSoundPackZip(std::string id, std::function<void(bool)> onDone) {
  const ItemSoundPack* found = FindPack(id);
  if (!found || found->url.empty()) {
    if (onDone) onDone(false);
    co_return;
  }
  // A copy, because the pointer into itemSoundPacks might not survive the wait below.
  const ItemSoundPack pack = *found;
  isBusy = true;
  Toast::Show("Downloading data");
  // Mirrors set on the component win; otherwise each content root gets the sound-pack folder
  // appended. This is a local list, so serverUrl itself stays empty and the roots are read anew
  // next time.
  std::vector<std::string> mirrors = serverUrl;
  if (mirrors.empty()) {
    for (const std::string& root : ContentMirrors::Roots()) mirrors.push_back(root + kSoundPackFolder);
  }
  const int draw = random ? random(static_cast<int>(mirrors.size())) : 0;
  // The remainder keeps a replaced random function within the list: with 3 mirrors a draw of 5
  // uses index 2.
  const std::string url = AddressOf(mirrors.at(static_cast<std::size_t>(draw) % mirrors.size()), pack.url);
  const WebOptions options = DownloadOptions();
  Result<WebResponse> response = co_await WebGet(url, options);
  bool isSuccess = false;
  if (!response) {
    Log::Error("Download sound pack " + url + ": " + response.error().message);
  } else {
    const std::string archive = AppUtils::PersistentDataPath() + "/" + pack.id + ".zip";
    UtilFile::DeleteIfExits(archive);
    // The archive is written to disk first because UnpackPack reads it from a path, possibly
    // twice. A partly written file is removed.
    if (const Status written = Files::WriteBytes(archive, response->bytes); !written) {
      Log::Error("Save sound pack " + archive + ": " + written.error().message);
      UtilFile::DeleteIfExits(archive);
    } else if (UnpackPack(archive, pack)) {
      UtilFile::DeleteIfExits(archive);
      isSuccess = true;
    }
  }
  if (onDone) onDone(isSuccess);
  isBusy = false;
}

Task ChangeSoundDialogController::LoadFolderGroup(std::string path) {
  isBusy = true;
  // Paths and rows are emptied before the folder is checked, so a missing folder shows an empty
  // list instead of the previous sounds.
  listPathClip.clear();
  Node* list = content.Get();
  if (list) list->DestroyChildrenImmediate();
  if (!Files::IsFolder(path)) {
    isBusy = false;
    co_return;
  }
  SetContentHeight(list, -5);
  auto files = Files::ListFiles(path);
  int count = 0;
  if (files) {
    for (const std::string& file : *files) {
      const std::string fileName = std::filesystem::path(file).filename().string();
      // The ending is compared exactly, so "kick.WAV" is skipped, and so is a folder whose name
      // ends in ".wav".
      if (!fileName.ends_with(".wav") || !Files::IsFile(file)) continue;
      const std::string name = fileName.substr(0, fileName.size() - 4);
      // Stored even without a list or row template; the rows only carry the name as key. For
      // "kick.wav" the key is "kick".
      listPathClip[name] = file;
      if (list && objItemmp3.IsSet()) {
        Node& item = objItemmp3.Instantiate(*list);
        item.SetName(name);
        SetText(item, LabelOf(name));
        // Rows step down by 120: the third sits at -295. The height below allows 125 per row, so
        // three rows give -5 + 375 = 370.
        Place(item, -55.0f - 120.0f * static_cast<float>(count));
        WeakHandle<ChangeSoundDialogController> self(this);
        const ListRow* parts = item.Get<ListRow>();
        if (Button* use = parts ? parts->btnUse.Get() : nullptr) {
          OnClick(use->GetNode(), [self, name] {
            if (auto* picker = self.Get()) picker->OnClickUse(name);
          });
        }
        if (Button* play = parts ? parts->btnPlay.Get() : nullptr) {
          OnClick(play->GetNode(), [self, name] {
            if (auto* picker = self.Get()) picker->OnClickPlay(name);
          });
        }
      }
      ++count;
    }
  }
  SetContentHeight(list, -5.0f + 125.0f * static_cast<float>(count));
  // Otherwise a list scrolled far down would keep that position over the new, perhaps shorter,
  // content.
  if (ScrollList* scroll = ListOf(list)) scroll->ScrollToTop();
  isBusy = false;
}

void ChangeSoundDialogController::OnClickUse(const std::string& name) {
  if (isBusy) {
    Toast::Show("Please wait");
    return;
  }
  // A row's name may no longer be in the map after another folder was loaded; such a click does
  // nothing.
  auto found = listPathClip.find(name);
  if (found == listPathClip.end()) return;
  ChangeSound(found->second);
  Close();
}

// Has no busy check: a preview changes neither the selection nor the pad.
void ChangeSoundDialogController::OnClickPlay(const std::string& name) {
  auto found = listPathClip.find(name);
  LogicDrumAudio* audio = logicDrumAudio.Get();
  if (found != listPathClip.end() && audio) audio->OneShootTest(found->second);
}

void ChangeSoundDialogController::ChangeSound(const std::string& path) {
  const BoardEditMode* board = boardEditMode.Get();
  // Without a pad being edited there is nothing to replace, and the call ends silently.
  if (!board || !board->drumEdit) return;
  if (!Files::IsFile(path)) return;
  if (PadSoundReplacer* replacer = padSoundReplacer.Get()) replacer->Replace(path);
}

}  // namespace dp
