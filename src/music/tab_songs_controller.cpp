/*
 * Keeps one list of songs, songItems, and builds a row on the screen for each. StartUp fills it
 * with the built-in songs whose files exist and then with the stored user songs; OnPicked adds to
 * it and DeleteSongUser removes from it. Both changes are followed by SaveItemUser, which writes
 * the user songs back, and ChangePosItem, which lays the rows out again. Taps carry only a song's
 * id, which is looked up afresh each time.
 */
#include "music/tab_songs_controller.h"

#include <algorithm>
#include <filesystem>

#include "board/board_playback.h"
#include "kits/app_utils.h"
#include "kits/util_file.h"
#include "music/tab_helpers.h"
#include "platform/list_row.h"
#include "platform/prefs.h"
#include "platform/toast.h"
#include "services/audio/audio_clip.h"
#include "services/device/file_picker.h"
#include "services/files/files.h"
#include "services/l10n/localization.h"
#include "services/store/settings_store.h"
#include "services/ui/button.h"
#include "services/ui/text_label.h"

namespace dp {
namespace {

constexpr const char* kStoredList = "SaveItemUser";
constexpr const char* kCounter = "CounterOpenSong";

void SetTitle(Node& row, const std::string& text) {
  const ListRow* parts = row.Get<ListRow>();
  if (TextLabel* label = parts ? parts->title.Get() : nullptr) label->text = text;
}

// Every ".mp3" taken out of the file name; other extensions stay.
std::string TitleOf(const std::string& path) {
  std::string name = std::filesystem::path(path).filename().string();
  // The match is case-sensitive: "Lagu.mp3" becomes "Lagu", while "Lagu.MP3" keeps its ending.
  for (auto at = name.find(".mp3"); at != std::string::npos; at = name.find(".mp3")) name.erase(at, 4);
  return name;
}

}  // namespace

std::string TabSongsController::SongsFolder() { return AppUtils::PersistentDataPath() + "/songs/"; }
std::string TabSongsController::UserSongsFolder() { return AppUtils::PersistentDataPath() + "/SongUser/"; }

TabSongsController::TabSongsController() {
  // Also reachable by message, for rows scrolled out of sight in scripts.
  RegisterMethod("PlaySong", [this](const std::string& id) { PlaySong(id); });
  RegisterMethod("DeleteSongUser", [this](const std::string& id) { DeleteSongUser(id); });
}

// Showing the tab again must not run StartUp twice, as that would append the built-in songs a
// second time.
void TabSongsController::OnEnable() {
  if (isStarted_) return;
  isStarted_ = true;
  StartUp();
}

// The pointer leads into songItems and is good only until a song is added or removed.
SongItem* TabSongsController::Find(const std::string& id) {
  auto found = std::find_if(songItems.begin(), songItems.end(), [&id](const SongItem& item) { return item.id == id; });
  return found == songItems.end() ? nullptr : &*found;
}

// isResource decides both folder and extension, so a wrong flag would point at a file that belongs
// to the other kind of song.
std::string TabSongsController::PathOf(const SongItem& item) const {
  return item.isResource ? SongsFolder() + item.id + ".ogg" : UserSongsFolder() + item.id + ".mp3";
}

// Returns null when the list node or the row template is not linked; callers still keep the song,
// just without a row.
Node* TabSongsController::MakeRow(const std::string& id, const std::string& title, bool isUser) {
  Node* parent = content.Get();
  if (!parent || !objItem.IsSet()) return nullptr;
  Node& row = objItem.Instantiate(*parent);
  row.SetActive(true);
  row.SetName(id);
  SetTitle(row, title);
  WeakHandle<TabSongsController> self(this);
  const ListRow* parts = row.Get<ListRow>();
  if (Button* button = parts ? parts->btnDelete.Get() : nullptr) {
    // Built-in songs get their delete button hidden and no listener on it; DeleteSongUser refuses
    // them as well.
    button->GetNode().SetActive(isUser);
    if (isUser) {
      button->onClick.AddListener([self, id] {
        if (auto* tab = self.Get()) tab->DeleteSongUser(id);
      });
    }
  }
  if (auto* button = row.Get<Button>()) {
    button->onClick.AddListener([self, id] {
      if (auto* tab = self.Get()) tab->PlaySong(id);
    });
  }
  return &row;
}

void TabSongsController::StartUp() {
  for (const std::string& name : songResource) {
    // A built-in song without its file gets no row and no entry.
    if (!music_tab::IsPlainName(name) || !Files::IsFile(SongsFolder() + name + ".ogg")) continue;
    SongItem item{.id = name, .obj = MakeRow(name, name, false), .isResource = true, .name = name};
    songItems.push_back(std::move(item));
  }
  SettingsStore& store = Prefs::Current();
  if (store.Has(kStoredList)) {
    auto stored = ItemsUser::Parse(store.GetText(kStoredList));
    if (!stored) {
      Log::Error("SaveItemUser cannot be read: " + stored.error().message);
      return;
    }
    for (SongItem& item : stored->songItems) {
      // Must come before the id is used in a path below.
      if (!music_tab::IsPlainName(item.id)) {
        Log::Warning("Stored song \"" + item.id + "\" skipped: not a file name of the songs folder");
        continue;
      }
      // Find drops repeated ids, including a stored entry that uses a built-in song's id. Entries
      // skipped here also vanish from the store at the next SaveItemUser, which writes only what
      // songItems holds.
      if (!Files::IsFile(UserSongsFolder() + item.id + ".mp3") || Find(item.id)) continue;
      // A stored entry is a user song whatever it claims.
      item.isResource = false;
      item.obj = MakeRow(item.id, item.name, true);
      songItems.push_back(std::move(item));
    }
  }
  ChangePosItem();
}

// Has to run after each change to songItems, since a row's place follows from its index.
void TabSongsController::ChangePosItem() {
  Node* parent = content.Get();
  if (!parent) return;
  music_tab::SetListHeight(*parent, kBaseHeight);
  int k = 0;
  for (const SongItem& item : songItems) {
    if (Node* row = item.obj.Get()) {
      // Rows start at -85 and step down by 155: -85, -240, -395.
      RectTransform::Of(*row).localPosition = {0, kFirstRowY - kRowStep * static_cast<float>(k)};
    }
    ++k;
  }
  // Five songs give 105 + 5 * 160 = 905. Songs without a row count here and in k, so they keep an
  // empty slot.
  music_tab::SetListHeight(*parent, kBaseHeight + kRowHeight * static_cast<float>(songItems.size()));
}

void TabSongsController::PlaySong(const std::string& id) {
  const SongItem* item = Find(id);
  if (!item) return;
  const std::string path = PathOf(*item);
  // Checked again at each tap, because the file may have disappeared since StartUp listed it.
  if (!Files::IsFile(path)) {
    Log::Error("Song " + item->name + " cannot be played: no file " + path);
    Toast::ShowText(Localization::Instance().Get("The song cannot be played") + ": " + item->name);
    return;
  }
  if (auto* board = boardPlayback.Get()) board->PlayMidi(path);
  Toast::ShowText(Localization::Instance().Get("Playing song") + " " + item->name);
}

void TabSongsController::DeleteSongUser(const std::string& id) {
  auto found = std::find_if(songItems.begin(), songItems.end(), [&id](const SongItem& item) { return item.id == id; });
  if (found == songItems.end() || found->isResource) return;
  UtilFile::DeleteIfExits(UserSongsFolder() + id + ".mp3");
  // The row is destroyed before the entry is erased, as the entry holds the handle to it.
  if (Node* row = found->obj.Get()) row->Destroy();
  songItems.erase(found);
  SaveItemUser();
  ChangePosItem();
}

void TabSongsController::SaveItemUser() {
  ItemsUser items;
  for (const SongItem& item : songItems) {
    if (!item.isResource) items.songItems.push_back(item);
  }
  SettingsStore& store = Prefs::Current();
  if (!items.songItems.empty()) {
    // With no user songs left the key is deleted instead of storing an empty list, and StartUp
    // then skips parsing altogether.
    store.SetText(kStoredList, items.ToJson());
  } else if (store.Has(kStoredList)) {
    store.Delete(kStoredList);
  }
  if (auto flushed = store.Flush(); !flushed) Log::Error("SaveItemUser: " + flushed.error().message);
}

void TabSongsController::LoadLocalSong() {
  FilePicker& picker = FilePicker::Current();
  if (!picker.ReadyToPick()) return;
  WeakHandle<TabSongsController> self(this);
  // The weak handle covers the tab being destroyed before the picker answers. An empty path means
  // the user cancelled.
  picker.PickFile("mp3", [self](std::optional<std::string> path) {
    if (auto* tab = self.Get()) tab->OnPicked(path);
  });
}

void TabSongsController::OnPicked(const std::optional<std::string>& path) {
  if (!path) {
    Log::Info("Operation cancelled");
    return;
  }
  UtilFile::CreateDir(AppUtils::PersistentDataPath() + "/" + "SongUser/");
  SettingsStore& store = Prefs::Current();
  // The first import becomes "UserSong_1". The counter is stored only after a successful copy, so
  // a failed one uses up no number. Deleting a song does not lower it: after removing "UserSong_2"
  // the next import is still "UserSong_3".
  const int n = store.GetInt(kCounter, 0) + 1;
  if (!Files::IsFile(*path)) return;
  const std::string id = kUserSongPrefix + std::to_string(n);
  if (auto copied = Files::Copy(*path, UserSongsFolder() + id + ".mp3"); !copied) {
    Log::Error("Cannot copy " + copied.error().message);
    return;
  }
  const std::string title = TitleOf(*path);
  // The row shows the picked file's title, while the id names the stored copy, so two files with
  // the same name can both be imported.
  songItems.push_back(SongItem{.id = id, .obj = MakeRow(id, title, true), .isResource = false, .name = title});
  SaveItemUser();
  store.SetInt(kCounter, n);
  if (auto flushed = store.Flush(); !flushed) Log::Error("Cannot copy " + flushed.error().message);
  ChangePosItem();
}

// Looks only in the user songs folder, so a built-in song's id does not load its OGG file. Failure
// reaches the caller as a null clip passed to done, which callers must expect.
void TabSongsController::LoadClipSong(const std::string& id,
                                      std::function<void(std::shared_ptr<const AudioClip>)> done) {
  const std::string url = "file://" + UserSongsFolder() + id + ".mp3";
  if (!music_tab::IsPlainName(id)) {
    Log::Error("Clip Song null " + url);
    done(nullptr);
    return;
  }
  AudioClip::Load(
      url,
      [url, done = std::move(done)](Result<std::shared_ptr<const AudioClip>> clip) {
        if (!clip) {
          Log::Error("Clip Song null " + url);
          done(nullptr);
          return;
        }
        done(*clip);
      },
      AudioClip::Type::Mp3);
}

}  // namespace dp
