#pragma once

// The Song tab of the play dialog: the built-in songs (OGG files installed
// with the app) and the MP3 songs the user imports from the device, one row
// each. A tap on a row plays the song on the board as backing music; a user
// song's row also deletes it. The user songs persist in the settings store as
// "SaveItemUser", numbered by "CounterOpenSong", which only ever grows.
//
// Ids and names from the stored list are checked to be plain file names, so
// a damaged or edited store cannot make the tab play or delete a file outside
// the songs folder.
//
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "music/song_item.h"
#include "services/engine/component.h"
#include "services/engine/node_template.h"
#include "services/engine/weak_handle.h"

namespace dp {

class AudioClip;
class BoardPlayback;
class Node;

class TabSongsController : public Component {
 public:
  static constexpr const char* kUserSongPrefix = "UserSong_";
  static constexpr float kBaseHeight = 105;
  static constexpr float kFirstRowY = -85;
  static constexpr float kRowStep = 155;
  static constexpr float kRowHeight = 160;

  // --- links set up with the screen
  std::vector<std::string> songResource = {"Hadirmu Bagai Mimpi", "Kandas", "Sebujur Bangkai", "Tabir Kepalsuan",
                                           "Tepung Kanji"};
  WeakHandle<Node> content;
  // A row: clickable (a Button), with a ListRow linking its title and its
  // delete button.
  NodeTemplate objItem;
  WeakHandle<BoardPlayback> boardPlayback;

  // --- state
  std::vector<SongItem> songItems;  // in insertion order

  TabSongsController();

  // The start-up runs the first time the tab is shown.
  void OnEnable() override;

  void PlaySong(const std::string& id);
  void DeleteSongUser(const std::string& id);
  void LoadLocalSong();
  void SaveItemUser();
  void ChangePosItem();
  // A user song as an in-memory clip, or nothing after a log line.
  void LoadClipSong(const std::string& id, std::function<void(std::shared_ptr<const AudioClip>)> done);

  // data folder + "/songs/" and data folder + "/SongUser/".
  static std::string SongsFolder();
  static std::string UserSongsFolder();
  bool IsStarted() const { return isStarted_; }

 private:
  void StartUp();
  void OnPicked(const std::optional<std::string>& path);
  SongItem* Find(const std::string& id);
  Node* MakeRow(const std::string& id, const std::string& title, bool isUser);
  std::string PathOf(const SongItem& item) const;

  bool isStarted_ = false;
};

}  // namespace dp
