#pragma once

#include <optional>
#include <string>

#include "board/json_item_pad.h"
#include "services/engine/component.h"
#include "services/engine/weak_handle.h"
#include "services/image/color.h"

namespace dp {

class BoardEditMode;
class BoardPads;
class DrumItem;
class ItemKit;
class KitController;
class LogicDrumAudio;
class Node;
class PadLayersPanel;
class PadMidiLearn;
class PadShapingPanel;
class PadSoundReplacer;
class Slider;
class TextInput;
class TextLabel;

// The pad edit dialog: in edit mode it edits the pad the user tapped — its
// volume, label, loop flag, skin and shaping — plays it for a test and replaces its
// sound with a file picked on the device. Volume, label, loop and skin reach
// the kit document when the dialog closes; a new sound is written at once.
// Everything written goes through the kit's history, so it can be undone.
//
// Sits on the dialog's node; the screen hands it the title, the chosen skin,
// the eight skin images and the loop button below. The node's Animator
// plays "Open" and "Close"; the end of "Close" calls OnCloseComplete (without
// an Animator the dialog closes at once). Main thread only.
class DialogEditItemController : public Component {
 public:
  WeakHandle<BoardEditMode> boardEditMode;
  WeakHandle<KitController> kitController;
  WeakHandle<LogicDrumAudio> logicDrumAudio;
  // The built-in skins.
  WeakHandle<BoardPads> boardPads;
  WeakHandle<PadSoundReplacer> padSoundReplacer;
  // The pad's shaping controls; their values reach the kit document and the
  // player as the dialog closes.
  WeakHandle<PadShapingPanel> shapingPanel;
  // The pad's layers, likewise; PLAY strikes at its preview strength.
  WeakHandle<PadLayersPanel> layersPanel;
  // LEARN and the pad's MIDI notes; learning stops as the dialog closes.
  WeakHandle<PadMidiLearn> midiLearn;
  WeakHandle<Slider> slideVolume;
  WeakHandle<TextInput> inputText;
  WeakHandle<TextLabel> txtTitile;
  // The chosen skin, and the eight skin images in skin-index order.
  WeakHandle<Node> imageSkin;
  WeakHandle<Node> padsImage;
  // Its second child shows the loop mark.
  WeakHandle<Node> btnLoopSound;
  // The loop button's mark when on and when off.
  Color cekSprite = Color::FromBytes(40, 150, 80);
  Color nocekSprite = Color::FromBytes(14, 15, 24);

  int idColor = 0;
  bool isLoop = false;
  bool isShow = false;

  DialogEditItemController();

  void Open();
  void Close();
  // Writes what the dialog shows to the kit document and the pad, as Close
  // does, leaving the dialog open (before an undo takes a change back).
  void ApplyToKit();
  // Shows the pad as the kit now has it (after an undo or a redo).
  void Refresh();
  void OnCloseComplete();
  void OnChangeVol();
  void OnClickCekLoop();
  void OnClickPadsImage(int id);
  // Plays the pad; with shaping changed since the pad was last loaded, loads
  // it shaped as the controls stand first and plays it once it is in.
  void OnClickPlay();
  // From PLAY to the shaped sound heard: the reload's time.
  static constexpr double kPreviewReloadSeconds = 0.15;
  void OnClickLoadFromFolder();

 private:
  DrumItem* EditedPad() const;
  ItemKit* KitInUse() const;
  void ShowSkin(Node* image, int index) const;
  void ShowLoopMark();
  void ShowPad(DrumItem& pad);
  void OnPicked(const std::string& path);
  void StopTestLoop();
  float PreviewStrength() const;

  // A loop pad played with PLAY loops until it is stopped, and the dialog
  // hides the pad's STOP: the dialog stops it when it closes.
  WeakHandle<DrumItem> testLoop_;
  // The pad the dialog was opened for; what it shows is written there.
  WeakHandle<DrumItem> shownPad_;

  // Loads the pad shaped as the controls stand when that differs from its
  // last load; false when it does not.
  bool ReloadShapedForPreview(DrumItem& pad);
  Task PlayAfterReload();

  std::optional<JsonItemPad> previewed_;
};

}  // namespace dp
