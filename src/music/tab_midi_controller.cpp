/*
 * Builds a button for each entry of a fixed pack table, then turns a tap on one into a rewarded
 * video, a download or a song listing, depending on the pack's two stored flags. A reward leads
 * through OnRewardClosed to StartDownload, and a finished download through OnDownloadDone to
 * LoadFilesGroup, so one tap can run the whole chain. Later steps find the pack again by its id,
 * which is also its button's node name, its folder name and the tail of its settings keys. isBusy
 * is raised during downloads and listings and has to drop on each way out, or taps stay ignored.
 */
#include "music/tab_midi_controller.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <random>

#include "board/board_playback.h"
#include "kits/app_utils.h"
#include "kits/content_mirrors.h"
#include "kits/util_file.h"
#include "music/midi_filler.h"
#include "music/tab_helpers.h"
#include "platform/api_ads.h"
#include "platform/ask_ads.h"
#include "platform/list_row.h"
#include "platform/prefs.h"
#include "platform/toast.h"
#include "services/files/files.h"
#include "services/l10n/localization.h"
#include "services/store/settings_store.h"
#include "services/ui/button.h"
#include "services/ui/image_view.h"
#include "services/ui/text_label.h"
#include "services/web/web_get.h"

namespace dp {
namespace {

// url is only the archive's file name; DownloadMidiZip puts a mirror root in front of it.
struct PackEntry {
  const char* id;
  const char* name;
  const char* url;
};

// Table order is button order. The ids end up in settings keys and folder names, so changing one
// detaches the flags and files already stored on a device.
constexpr std::array<PackEntry, 16> kPacks = {{
    {"Dangdut_1", "Dangdut Indo 1", "Dangdut1.zip"},
    {"Dangdut_2", "Dangdut Indo 2", "Dangdut2.zip"},
    {"Dangdut_3", "Dangdut Indo 3", "Dangdut3.zip"},
    {"Dangdut_4", "Dangdut Indo 4", "Dangdut4.zip"},
    {"Dangdut_5", "Dangdut Indo 5", "Dangdut5.zip"},
    {"Dangdut_6", "Dangdut Indo 6", "Dangdut6.zip"},
    {"Pop_1", "Pop Indo 1", "Pop1.zip"},
    {"Pop_2", "Pop Indo 2", "Pop2.zip"},
    {"Pop_3", "Pop Indo 3", "Pop3.zip"},
    {"Pop_4", "Pop Indo 4", "Pop4.zip"},
    {"Pop_5", "Pop Indo 5", "Pop5.zip"},
    {"Pop_6", "Pop Indo 6", "Pop6.zip"},
    {"Pop_7", "Pop Indo 7", "Pop7.zip"},
    {"Pop_8", "Pop Indo 8", "Pop8.zip"},
    {"Pop_9", "Pop Indo 9", "Pop9.zip"},
    {"Pop_10", "Pop Indo 10", "Pop10.zip"},
}};

constexpr std::string_view kSongSuffix = ".mid.bytes";

std::string Term(const char* term) { return Localization::Instance().Get(term); }

std::string WithoutSuffix(std::string name) {
  // The search restarts from the beginning after each cut, so repeated suffixes go too:
  // "Lagu.mid.bytes" and "Lagu.mid.bytes.mid.bytes" both become "Lagu".
  for (auto at = name.find(kSongSuffix); at != std::string::npos; at = name.find(kSongSuffix))
    name.erase(at, kSongSuffix.size());
  return name;
}

std::string FileName(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A node without a ListRow, or a row without a linked title, is left as it is.
void SetTitle(Node& node, const std::string& text) {
  const ListRow* parts = node.Get<ListRow>();
  if (TextLabel* label = parts ? parts->title.Get() : nullptr) label->text = text;
}

void ShowPart(const WeakHandle<Node>& part, bool shown) {
  if (Node* node = part.Get()) node->SetActive(shown);
}

void Tint(Node& node, Color color) {
  if (auto* image = node.Get<ImageView>()) image->color = color;
}

}  // namespace

TabMidiController::TabMidiController() {
  RegisterMethod("OnClickGroup", [this](const std::string& id) { OnClickGroup(id); });
}

// The trailing slash matters: song names are appended directly to this path, and UnpackPack cuts
// exactly one character off its end.
std::string TabMidiController::PackFolder(const std::string& id) {
  return AppUtils::PersistentDataPath() + "/Midis/" + id + "/";
}

std::string TabMidiController::TempMidiPath() { return AppUtils::PersistentDataPath() + "/" + kTempMidi; }

std::vector<MidiGroup> TabMidiController::PackTable() {
  SettingsStore& store = Prefs::Current();
  std::vector<MidiGroup> groups;
  for (const PackEntry& entry : kPacks) {
    MidiGroup group{.id = entry.id, .name = entry.name, .url = entry.url, .path = PackFolder(entry.id)};
    if (group.id == kFirstPack) {
      group.downloaded = true;
      group.locked = false;
    } else {
      // The stored value runs opposite to the key's name: 1 means unlocked, and a missing key
      // reads as 0, which is locked. DownloadedMidi_ reads the plain way, with 1 for downloaded.
      group.locked = store.GetInt(std::string("LockedMidi_") + entry.id, 0) == 0;
      group.downloaded = store.GetInt(std::string("DownloadedMidi_") + entry.id, 0) == 1;
    }
    groups.push_back(std::move(group));
  }
  return groups;
}

// The pointer leads into listGroup, so it must not be kept across anything that could refill or
// resize that list.
MidiGroup* TabMidiController::FindGroup(const std::string& id) {
  auto found = std::find_if(listGroup.begin(), listGroup.end(), [&id](const MidiGroup& g) { return g.id == id; });
  return found == listGroup.end() ? nullptr : &*found;
}

void TabMidiController::OnEnable() {
  if (isStarted_) return;
  isStarted_ = true;
  StartUp();
}

void TabMidiController::StartUp() {
  // Addresses set beforehand win; the mirror roots are used only when there are none.
  if (serverUrl.empty()) {
    for (const std::string& root : ContentMirrors::Roots()) serverUrl.push_back(root + "midis/");
  }
  listGroup = PackTable();
  if (Node* content = contentGroup.Get(); content && objGroup.IsSet()) {
    WeakHandle<TabMidiController> self(this);
    for (const MidiGroup& group : listGroup) {
      Node& button = objGroup.Instantiate(*content);
      button.SetActive(true);
      // PackButton and OnClickGroup look the button up by this name.
      button.SetName(group.id);
      SetTitle(button, group.name);
      if (const ListRow* parts = button.Get<ListRow>()) {
        ShowPart(parts->lock, group.locked);
        ShowPart(parts->loading, false);
      }
      if (auto* click = button.Get<Button>()) {
        // The listener owns a copy of the id and a weak handle, so a tap arriving after the tab is
        // gone does nothing.
        click->onClick.AddListener([self, id = group.id] {
          if (auto* tab = self.Get()) tab->OnClickGroup(id);
        });
      }
    }
    RectTransform::Of(*content).pivot = {0, 1};
  }
  // PackTable marks this pack unlocked and downloaded, so the call goes straight to listing its
  // songs.
  OnClickGroup(kFirstPack);
}

Node* TabMidiController::PackButton(const std::string& id) const {
  Node* content = contentGroup.Get();
  return content ? content->FindChild(id) : nullptr;
}

// The member pointer chooses which mark of the row to switch, lock or loading. A missing button or
// ListRow makes the call do nothing.
void TabMidiController::SetChildShown(const std::string& id, WeakHandle<Node> ListRow::*part, bool shown) {
  Node* button = PackButton(id);
  if (const ListRow* parts = button ? button->Get<ListRow>() : nullptr) ShowPart(parts->*part, shown);
}

void TabMidiController::OnClickGroup(const std::string& id) {
  MidiGroup* group = FindGroup(id);
  if (!group || isBusy) return;
  Node* content = contentGroup.Get();
  if (!content) return;
  // All buttons return to the normal colour first, so at most one stays tinted.
  for (Node* child : content->Children()) Tint(*child, colorNormal);
  Node* button = content->FindChild(id);
  if (!button) return;
  Tint(*button, colorSelected);
  // The lock is tested before the downloaded flag. The tap ends here either way; after a granted
  // reward OnRewardClosed carries on with the download.
  if (group->locked) {
    if (AskAds("reward", ApiAds::IsRewardReady()).value_or(false)) {
      WeakHandle<TabMidiController> self(this);
      AskAds("reward", ApiAds::ShowRewardVideo([self, id](bool isReward) {
               if (auto* tab = self.Get()) tab->OnRewardClosed(id, isReward);
             }));
    } else {
      Toast::Show("Reward ads not ready");
    }
    return;
  }
  if (group->downloaded) {
    LoadFilesGroup(id);
    return;
  }
  // OnDownloadDone takes the mark away again, on failure as well as on success.
  SetChildShown(id, &ListRow::loading, true);
  StartDownload(id);
}

void TabMidiController::OnRewardClosed(const std::string& id, bool isReward) {
  MidiGroup* group = FindGroup(id);
  if (!group) return;
  if (!isReward) {
    Toast::Show("Reward ads failed");
    return;
  }
  SettingsStore& store = Prefs::Current();
  // The unlock is stored before the download starts. If that download fails, the next tap finds
  // the pack unlocked and goes directly to StartDownload, with no second video.
  store.SetInt("LockedMidi_" + id, 1);
  if (auto flushed = store.Flush(); !flushed) Log::Error("LockedMidi_" + id + ": " + flushed.error().message);
  group->locked = false;
  SetChildShown(id, &ListRow::lock, false);
  SetChildShown(id, &ListRow::loading, true);
  StartDownload(id);
}

void TabMidiController::StartDownload(const std::string& id) {
  WeakHandle<TabMidiController> self(this);
  StartTask(DownloadMidiZip(id, [self, id](bool ok) {
    if (auto* tab = self.Get()) tab->OnDownloadDone(id, ok);
  }));
}

void TabMidiController::OnDownloadDone(const std::string& id, bool ok) {
  // Comes before the early returns so that a failed download does not leave the loading mark
  // showing.
  SetChildShown(id, &ListRow::loading, false);
  MidiGroup* group = FindGroup(id);
  if (!group) return;
  if (!ok) {
    Toast::Show("Donwload data error");
    return;
  }
  SettingsStore& store = Prefs::Current();
  // Set only after the archive was unpacked into place; from then on a tap lists the folder
  // instead of downloading.
  store.SetInt("DownloadedMidi_" + id, 1);
  if (auto flushed = store.Flush(); !flushed) Log::Error("DownloadedMidi_" + id + ": " + flushed.error().message);
  group->downloaded = true;
  LoadFilesGroup(id);
}

// Needs a non-empty serverUrl, which DownloadMidiZip checks beforehand. Both bounds are inclusive,
// so three mirrors give 0, 1 or 2. One mirror is tried per download, and a new tap draws again.
int TabMidiController::PickMirror() {
  static std::mt19937 random{std::random_device{}()};
  return std::uniform_int_distribution<int>(0, static_cast<int>(serverUrl.size()) - 1)(random);
}

Status TabMidiController::UnpackPack(const MidiGroup& group, const std::string& archive) {
  // The archive comes out beside the pack folder first; only a whole one
  // replaces what the pack had.
  const std::string folder = group.path.substr(0, group.path.size() - 1);
  // For "Midis/Pop_1/" the folder is "Midis/Pop_1" and the scratch folder "Midis/Pop_1.unpacking".
  // Whatever an interrupted run left there is deleted first, so old files cannot mix with the new
  // ones.
  const std::string scratch = folder + ".unpacking";
  (void)Files::DeleteRecursive(scratch);
  if (auto unpacked = ZipArchive::Unpack(archive, scratch, kPackLimits); !unpacked) {
    (void)Files::DeleteRecursive(scratch);
    return unpacked;
  }
  // The old folder goes only once unpacking has succeeded, and it has to be gone before the
  // scratch folder can take its name.
  UtilFile::DeleteAllFilesInDirectory(group.path);
  if (Files::Exists(folder)) {
    if (auto removed = Files::DeleteRecursive(folder); !removed) return removed;
  }
  return Files::Move(scratch, folder);
}

// The id is taken by value because the coroutine still uses it after the download, when a caller's
// string may no longer exist.
Task TabMidiController::DownloadMidiZip(std::string id, DoneAction onDone) {
  const MidiGroup* group = FindGroup(id);
  if (!group || serverUrl.empty()) {
    // onDone runs here too, since the caller relies on it to clear the loading mark.
    onDone(false);
    co_return;
  }
  // A copy, so that nothing after the suspension depends on a pointer into listGroup.
  const MidiGroup pack = *group;
  isBusy = true;
  Toast::Show("Downloading data");
  Result<WebResponse> response =
      co_await WebGet(serverUrl[static_cast<std::size_t>(PickMirror())] + pack.url, TabMidiController::webOptions);
  bool ok = false;
  if (!response) {
    Log::Warning("MIDI pack " + id + " download failed: " + response.error().message);
  } else {
    // Named after the id, not the url: pack "Pop_1" is fetched as "Pop1.zip" and stored as
    // "Pop_1.zip". It is deleted after unpacking, whether that worked or not.
    const std::string archive = AppUtils::PersistentDataPath() + "/" + id + ".zip";
    UtilFile::DeleteIfExits(archive);
    if (auto written = Files::WriteBytes(archive, response->bytes); !written) {
      Log::Error("MIDI pack " + id + ": " + written.error().message);
    } else if (auto unpacked = UnpackPack(pack, archive); !unpacked) {
      Log::Error(unpacked.error().message);
    } else {
      ok = true;
    }
    UtilFile::DeleteIfExits(archive);
  }
  // Reached after success and failure alike, and dropped before onDone, because the listing that
  // may follow raises and clears the flag itself.
  isBusy = false;
  onDone(ok);
}

void TabMidiController::LoadFilesGroup(const std::string& id) {
  const MidiGroup* group = FindGroup(id);
  if (!group) return;
  isBusy = true;
  Node* content = contentItemGroup.Get();
  // Checked before the old rows are destroyed, so a missing folder leaves the current list on
  // screen.
  if (!Files::IsFolder(group->path) || !content) {
    isBusy = false;
    return;
  }
  content->DestroyChildrenImmediate();
  music_tab::SetListHeight(*content, kBaseHeight);
  auto files = Files::ListFiles(group->path);
  if (!files) Log::Error("MIDI pack " + id + ": " + files.error().message);
  int k = 0;
  WeakHandle<TabMidiController> self(this);
  for (const std::string& path : files ? *files : std::vector<std::string>{}) {
    // k counts only the rows actually made, so skipped files leave no gaps in the list.
    if (Files::Extension(path) != ".bytes" || !objItemGroup.IsSet()) continue;
    const std::string name = FileName(path);
    Node& button = objItemGroup.Instantiate(*content);
    button.SetName(name);
    std::string title = WithoutSuffix(name);
    // Only the shown title is upper-cased; the listener keeps the name as it is on disk, which is
    // needed to find the file. The unsigned char parameter matters because toupper is undefined
    // for negative values.
    std::transform(title.begin(), title.end(), title.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    SetTitle(button, title);
    if (auto* click = button.Get<Button>()) {
      click->onClick.AddListener([self, id, name] {
        if (auto* tab = self.Get()) tab->OnClickItemMidi(id, name);
      });
    }
    button.SetActive(true);
    // Rows run downwards from 5 in steps of 107: 5, -102, -209.
    RectTransform::Of(button).localPosition = {0, kFirstRowY - kRowStep * static_cast<float>(k)};
    ++k;
  }
  // Replaces the base height set above: three rows give 5 + 3 * 108 = 329.
  music_tab::SetListHeight(*content, kFirstRowY + kRowHeight * static_cast<float>(k));
  isBusy = false;
}

void TabMidiController::OnClickItemMidi(const std::string& idGroup, const std::string& name) {
  const MidiGroup* group = FindGroup(idGroup);
  if (!group || isBusy) return;
  // The name is checked before it is joined to the folder, so a separator in it cannot lead to
  // another directory.
  if (!music_tab::IsPlainName(name) || !Files::IsFolder(group->path) || !Files::IsFile(group->path + name)) return;
  const std::string temp = TempMidiPath();
  UtilFile::DeleteIfExits(temp);
  // Gathers the read, filler and write failures into one status, so a single check decides whether
  // the board gets the file. The previous temporary file is already deleted by then.
  const Status written = [&]() -> Status {
    auto stored = Files::ReadBytes(group->path + name);
    if (!stored) return std::unexpected(stored.error());
    auto midi = midi_filler::Remove(*stored);
    if (!midi) return Fail(name + ": " + midi.error().message);
    return Files::WriteBytes(temp, *midi);
  }();
  if (!written) {
    Log::Error("Play MIDI " + written.error().message);
    return;
  }
  if (auto* board = boardPlayback.Get()) board->PlayMidi(temp);
  AskAds("banner", ApiAds::ShowBanner());
  Toast::ShowText(Term("Playing song") + " midi " + WithoutSuffix(name));
}

}  // namespace dp
