#pragma once

// The Midi tab of the play dialog: sixteen MIDI packs, each a button, and the
// songs of the selected pack, each a button that plays it on the board. The
// first pack comes with the app; the others unlock for good with a rewarded
// video ("LockedMidi_" + id) and are downloaded once from the content server
// ("DownloadedMidi_" + id). A pack file is a MIDI file with two filler bytes
// (midi_filler.h); playing one writes the plain MIDI file "midi_temp001.mid"
// into the data folder and hands it to the board.
//
// A downloaded archive is checked whole and unpacked beside the pack folder
// first; only an archive that came out whole replaces the pack's files, so a
// refused or broken download leaves the folder as it was.
//
// While a download or a listing runs (isBusy) taps are ignored.
//
// Main thread only.

#include <string>
#include <vector>

#include "music/midi_group.h"
#include "services/engine/component.h"
#include "services/engine/node_template.h"
#include "services/engine/task.h"
#include "services/engine/weak_handle.h"
#include "services/image/color.h"
#include "services/web/web_request.h"
#include "services/zip/zip_archive.h"

namespace dp {

class BoardPlayback;
class ListRow;
class Node;

class TabMidiController : public Component {
 public:
  using DoneAction = std::function<void(bool ok)>;

  static constexpr const char* kFirstPack = "Dangdut_1";
  static constexpr const char* kTempMidi = "midi_temp001.mid";
  static constexpr float kBaseHeight = 105;
  static constexpr float kFirstRowY = 5;
  static constexpr float kRowStep = 107;
  static constexpr float kRowHeight = 108;
  // A MIDI pack is a few dozen small files.
  static constexpr UnpackLimits kPackLimits{
      .maxEntryBytes = 8ull << 20, .maxTotalBytes = 64ull << 20, .maxEntries = 512};
  // The download's limits; tests reach loopback without a proxy.
  static inline WebOptions webOptions{.maxBodyBytes = std::size_t{64} << 20, .noProxy = {}};

  // --- links set up with the screen
  // A pack button: clickable, with an image tinted for selection and a
  // ListRow linking its title, lock and loading marks.
  NodeTemplate objGroup;
  WeakHandle<Node> contentGroup;
  // A song button: clickable, with a ListRow linking its title.
  NodeTemplate objItemGroup;
  WeakHandle<Node> contentItemGroup;
  WeakHandle<BoardPlayback> boardPlayback;
  Color colorNormal{1, 1, 1, 1};
  Color colorSelected = Color::FromBytes(255, 190, 60);
  // The MIDI mirror base addresses, each ending with "midis/"; the content
  // mirrors' when left empty.
  std::vector<std::string> serverUrl;

  // --- state
  std::vector<MidiGroup> listGroup;  // in the order of the pack table
  bool isBusy = false;

  TabMidiController();

  // The start-up runs the first time the tab is shown.
  void OnEnable() override;

  void OnClickGroup(const std::string& id);
  Task DownloadMidiZip(std::string id, DoneAction onDone);
  void LoadFilesGroup(const std::string& id);
  void OnClickItemMidi(const std::string& idGroup, const std::string& name);

  MidiGroup* FindGroup(const std::string& id);
  // data folder + "/Midis/" + id + "/", and the temporary MIDI file.
  static std::string PackFolder(const std::string& id);
  static std::string TempMidiPath();
  // The sixteen packs, their flags from the settings store.
  static std::vector<MidiGroup> PackTable();
  bool IsStarted() const { return isStarted_; }

 private:
  void StartUp();
  Node* PackButton(const std::string& id) const;
  void SetChildShown(const std::string& id, WeakHandle<Node> ListRow::*part, bool shown);
  void OnRewardClosed(const std::string& id, bool isReward);
  void OnDownloadDone(const std::string& id, bool ok);
  void StartDownload(const std::string& id);
  Status UnpackPack(const MidiGroup& group, const std::string& archive);
  int PickMirror();

  bool isStarted_ = false;
};

}  // namespace dp
