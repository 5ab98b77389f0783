#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "board/json_data.h"
#include "board/playing.h"
#include "board/util_drums.h"
#include "recording/records.h"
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
class DialogController;
class DrumItem;
class KitController;
class LogicDrumAudio;
class MidiPlayerController;
class Node;
class PanelEditKitController;
class RecordController;

// The play surface of the board screen and the hub of the app: it builds the
// thirty pads of the active kit, shows one group of fifteen at a time, owns
// the play state with the play, stop and record buttons, switches edit mode,
// keeps the kit info panel current and runs the touch ripple. Each pad takes
// its own touches; the board does no hit-testing. Main thread only.
class DrumManager : public Component {
 public:
  // The drum master gain, 1.0 = full, read from "VolumeDrum" at start-up.
  static float volMasterDrum;
  static constexpr int kFrameRate = 50;
  static constexpr double kRippleStep = 0.1;

  // --- links set up with the screen
  // The pad template: a node with a DrumItem (see drum_item.h).
  NodeTemplate objDrum;
  WeakHandle<Node> mainObjectDrum_1;
  WeakHandle<Node> mainObjectDrum_2;
  // Fifteen slots, each with an idPads and a RectTransform, in a0 … c4 order.
  WeakHandle<Node> poketTrans15;
  WeakHandle<Button> btnPads_1;
  WeakHandle<Button> btnPads_2;
  WeakHandle<Node> btnPlay;
  WeakHandle<Node> btnStop;
  std::shared_ptr<AudioSource> sourcePlay;
  // Children "lblKitName", "lblAuthor", "iconKit", "btnFb", "btnYoutube".
  WeakHandle<Node> parentKitInfo;
  std::shared_ptr<const Image> iconKitDef;
  // Resource names of the eight built-in skins, by skin index.
  std::array<std::string, 8> skinPadsDefault;
  WeakHandle<LogicDrumAudio> logicDrumAudio;
  WeakHandle<KitController> kitController;
  WeakHandle<RecordController> recordController;
  WeakHandle<MidiPlayerController> midiPlayerController;
  WeakHandle<PanelEditKitController> panelEditKitController;
  WeakHandle<DialogController> dialogController;
  // The ripple's draws; tests put a seeded or scripted source here.
  RandomRange random;

  // --- state
  DrumMap drumList;  // by combined id
  DrumMap drumList_Pads1;
  DrumMap drumList_Pads2;
  int groupActive = 0;
  Playing playing = Playing::None;
  std::optional<Records> recorded;
  float timePlayRecorded = 0;
  int posRec = 0;
  std::string idTouchDrum;
  bool isNewAnim = false;
  bool isEdit = false;
  WeakHandle<DrumItem> drumEdit;

  DrumManager();

  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // Rebuilds every pad from a kit document: waits for the end of the frame,
  // then does all of it in one step.
  Task GenerateDrum(std::optional<JsonData> dataKit);
  // Runs GenerateDrum on the board, for the catalogue's kit switch.
  void StartGenerateDrum(std::optional<JsonData> dataKit);
  bool IsBuilding() const { return build_.IsRunning(); }

  void SetPadsToGroup_1();
  void SetPadsToGroup_2();
  void StopAllPads();
  void btnClickPlay();
  void btnClickStop();
  void btnStartRecorder();
  void OnClickEdit();
  void FinishEdit();
  void OnDrumItemEdit();
  void UpdateKitInfo();
  void OnChangeIconKit();
  void OnClickYoutube();
  void OnClickFacebook();
  void OnChagneVolMusic(float vol);
  void PlayItemRecorded(const std::optional<Records>& records);
  void PlayMidi(const std::string& path);
  void EventMidiPlayer(const std::string& message);
  void PlaySong(std::shared_ptr<const AudioClip> clip);
  void CloseAllDialog();
  void SoundItemTesAudio(const std::string& path);

  // The touch ripple from the pad at position id of the active group.
  void OnDrumTouchAnim(const std::string& id);
  Task OnDrumTouchAnimEnum();
  bool IsRippleRunning() const { return ripple_.IsRunning(); }

  // The pad of a combined id, or nullptr.
  DrumItem* FindPad(const std::string& idWithGroup) const;

 private:
  Task StartUp();
  DrumItem* CreatePad(int index, Node& container, const std::string& group, const JsonData& dataKit);
  void DestroyPads();
  void ShowPlayButton(bool show);
  void StopMusicSource();
  void PlayNextRecord();
  void SetEditOnPads(bool edit);
  int Draw(int count);
  bool IsRecording() const;
  void OpenKitLink(bool youtube);

  TaskHandle build_;
  TaskHandle ripple_;
  int quitListener_ = 0;
};

}  // namespace dp
