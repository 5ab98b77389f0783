#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "board/board_edit_mode.h"
#include "board/board_links.h"
#include "board/board_pads.h"
#include "board/board_playback.h"
#include "board/json_data.h"
#include "board/kit_info_panel.h"
#include "board/playing.h"
#include "board/records.h"
#include "board/touch_ripple.h"
#include "board/util_drums.h"
#include "services/engine/component.h"
#include "services/engine/node_template.h"
#include "services/engine/task.h"
#include "services/engine/task_handle.h"
#include "services/engine/weak_handle.h"
#include "services/image/image.h"

namespace dp {

class AudioClip;
class AudioSource;
class Button;
class DrumItem;
class Node;

// The play surface of the board screen. It starts the board once the kit
// catalogue is ready and rebuilds it on a kit switch; the work is done by its
// parts, which the screen hands to the dialogs and lists that need one:
// the pads and groups (BoardPads), what plays besides them with the play,
// stop and record buttons (BoardPlayback), edit mode (BoardEditMode), the kit
// info panel (KitInfoPanel) and the touch ripple (TouchRipple). The peers
// above the board are reached through BoardLinks, which the screen sets. Each
// pad takes its own touches; the board does no hit-testing. Main thread only.
class DrumManager : public Component, public BoardLinks {
 public:
  // The drum master gain, 1.0 = full, read from "VolumeDrum" at start-up;
  // the pads keep it (DrumItem::volMasterDrum).
  static float& volMasterDrum;
  static constexpr int kFrameRate = 50;
  static constexpr double kRippleStep = TouchRipple::kRippleStep;

  BoardPads pads{*this};
  KitInfoPanel kitInfo{*this};
  TouchRipple ripple{*this, pads};
  BoardPlayback playback{*this, pads};
  BoardEditMode editMode{*this, pads, playback, kitInfo, ripple};

  // --- links set up with the screen, kept by the parts
  NodeTemplate& objDrum = pads.objDrum;
  WeakHandle<Node>& mainObjectDrum_1 = pads.mainObjectDrum_1;
  WeakHandle<Node>& mainObjectDrum_2 = pads.mainObjectDrum_2;
  WeakHandle<Node>& poketTrans15 = pads.poketTrans15;
  WeakHandle<Button>& btnPads_1 = pads.btnPads_1;
  WeakHandle<Button>& btnPads_2 = pads.btnPads_2;
  WeakHandle<Node>& btnPlay = playback.btnPlay;
  WeakHandle<Node>& btnStop = playback.btnStop;
  std::shared_ptr<AudioSource>& sourcePlay = playback.sourcePlay;
  std::shared_ptr<const Image>& iconKitDef = kitInfo.iconKitDef;
  std::array<std::string, 8>& skinPadsDefault = pads.skinPadsDefault;
  RandomRange& random = ripple.random;

  // --- state, kept by the parts
  DrumMap& drumList = pads.drumList;
  DrumMap& drumList_Pads1 = pads.drumList_Pads1;
  DrumMap& drumList_Pads2 = pads.drumList_Pads2;
  int& groupActive = pads.groupActive;
  Playing& playing = playback.playing;
  std::optional<Records>& recorded = playback.recorded;
  float& timePlayRecorded = playback.timePlayRecorded;
  int& posRec = playback.posRec;
  std::string& idTouchDrum = ripple.idTouchDrum;
  bool& isNewAnim = ripple.isNewAnim;
  bool& isEdit = editMode.isEdit;
  WeakHandle<DrumItem>& drumEdit = editMode.drumEdit;

  DrumManager();
  DrumManager(const DrumManager&) = delete;
  DrumManager& operator=(const DrumManager&) = delete;

  void Start() override;
  void Update() override { playback.Update(); }
  void OnDestroy() override;

  // Rebuilds every pad from a kit document: waits for the end of the frame,
  // then does all of it in one step.
  Task GenerateDrum(std::optional<JsonData> dataKit);
  // Runs GenerateDrum on the board, for the catalogue's kit switch.
  void StartGenerateDrum(std::optional<JsonData> dataKit);
  bool IsBuilding() const { return build_.IsRunning(); }

  void SetPadsToGroup_1() { pads.SetPadsToGroup_1(); }
  void SetPadsToGroup_2() { pads.SetPadsToGroup_2(); }
  void StopAllPads() { pads.StopAllPads(); }
  // Play and record wait while a pad edit is open.
  void btnClickPlay() {
    if (!editMode.RefuseWhileEditing()) playback.btnClickPlay();
  }
  void btnClickStop() { playback.btnClickStop(); }
  void btnStartRecorder() {
    if (!editMode.RefuseWhileEditing()) playback.btnStartRecorder();
  }
  void OnClickEdit() { editMode.OnClickEdit(); }
  void FinishEdit() { editMode.FinishEdit(); }
  void OnDrumItemEdit() { editMode.OnDrumItemEdit(); }
  void UpdateKitInfo() { kitInfo.UpdateKitInfo(); }
  void OnChangeIconKit() { kitInfo.OnChangeIconKit(); }
  void OnClickYoutube() { kitInfo.OnClickYoutube(); }
  void OnClickFacebook() { kitInfo.OnClickFacebook(); }
  void OnChagneVolMusic(float vol) { playback.OnChagneVolMusic(vol); }
  void PlayItemRecorded(const std::optional<Records>& records) { playback.PlayItemRecorded(records); }
  void PlayMidi(const std::string& path) { playback.PlayMidi(path); }
  void EventMidiPlayer(const std::string& message) { playback.EventMidiPlayer(message); }
  void PlaySong(std::shared_ptr<const AudioClip> clip) { playback.PlaySong(std::move(clip)); }
  void CloseAllDialog() { playback.CloseAllDialog(); }
  void SoundItemTesAudio(const std::string& path);

  // The touch ripple from the pad at position id of the active group.
  void OnDrumTouchAnim(const std::string& id) { ripple.OnDrumTouchAnim(id); }
  Task OnDrumTouchAnimEnum() { return ripple.OnDrumTouchAnimEnum(); }
  bool IsRippleRunning() const { return ripple.IsRunning(); }

  // The pad of a combined id, or nullptr.
  DrumItem* FindPad(const std::string& idWithGroup) const { return pads.FindPad(idWithGroup); }

 private:
  Task StartUp();

  TaskHandle build_;
  int quitListener_ = 0;
};

}  // namespace dp
