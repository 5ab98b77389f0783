#pragma once

// The Recorded tab of the play dialog: the saved recordings, each a row that
// plays it on the board, deletes it, shares it as a mixed WAV file or as a
// MIDI file, or quantizes it into a new take listed beside it. Sharing
// renders the recording offline through the audio converter: every pad touch
// becomes one input of a mix that delays the pad's sound file by the touch's
// time and scales it by the pad's volume; the WAV is handed to the share
// sheet. While the mix runs a loading overlay covers the tab and the back key
// gives up on it.
//
// Main thread only.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "board/json_data.h"
#include "board/records.h"
#include "editing/ffmpeg_command.h"
#include "recording/take_quantizer.h"
#include "services/engine/component.h"
#include "services/engine/node_template.h"
#include "services/engine/weak_handle.h"

namespace dp {

class BoardPlayback;
class KitController;
class MidiNoteMap;
class Node;

class TabRecordController : public Component {
 public:
  // Devices with less memory do not export.
  static constexpr int kMinMemoryMB = 1800;
  static constexpr float kFirstRowY = -98;
  static constexpr float kRowStep = 202;
  static constexpr float kBaseHeight = 10;
  static constexpr float kRowHeight = 205;

  // --- links set up with the screen
  WeakHandle<Node> content;
  // A row: clickable, with a ListRow linking its title, its kit line and
  // its delete and share buttons.
  NodeTemplate objItem;
  // Plays a take on the board.
  WeakHandle<BoardPlayback> boardPlayback;
  WeakHandle<KitController> kitController;
  // Its parent is the loading overlay.
  WeakHandle<Node> imgLoading;
  // The store page of the app, followed by its package id, in the share.
  std::string storePagePrefix;
  // Whether the back key is held this frame (the screen's back key).
  std::function<bool()> isBackHeld;
  // The controller map the MIDI export takes its notes from; none when it
  // answers null.
  std::function<const MidiNoteMap*()> noteMap;
  // The grid Quantize moves a take to.
  TakeQuantizer::Options quantize;

  // --- state
  std::vector<std::pair<std::string, Records>> itemRecords;  // in the order read
  bool encoderBusy = false;

  TabRecordController();

  // Each showing reads new recordings and rebuilds the list.
  void OnEnable() override;
  void Update() override;

  void Play(const std::string& id);
  void Delete(const std::string& id);
  void Share(const std::string& id);
  // The take as a MIDI file, through the same share sheet as the WAV.
  void ExportMidi(const std::string& id);
  // The metronome's click under a take played to it, when the player asked
  // for it in the export.
  static void AddClick(const Records& recording, const std::string& folder,
                       std::vector<ffmpeg_command::MixInput>& inputs);
  // A new take of id on the grid of `quantize`, saved and listed after it;
  // the take of id stays as it is.
  void Quantize(const std::string& id);

  // The volume of pad id for recording, as the mix's decimal text.
  std::string getVolDrum(const Records& recording, const std::string& id) const;
  // The pad's sound file in the kit in use, or "" when it has none.
  std::string getFileDrum(const Records& recording, const std::string& id) const;
  // The document of the kit the take was made on (as getVolDrum finds it).
  std::optional<JsonData> KitDocument(const Records& recording) const;

  // data folder + "/UserRecord/" and data folder + "/ShareKit/".
  static std::string RecordFolder();
  static std::string ShareFolder();

 private:
  void ReadRecords();
  void RebuildList();
  const Records* Find(const std::string& id) const;
  // The recording with every event, read now when only its head was.
  const Records* FindWhole(const std::string& id);
  void Export(const Records& recording);
  void OnExported(const Records& recording, const std::string& output, const std::string& report);
  void ShareFile(const std::string& output, const std::string& subject, const Records& recording);
  Node* LoadingOverlay() const;

  // Recordings listed from their head: id → file.
  std::map<std::string, std::string> heads_;
};

}  // namespace dp
