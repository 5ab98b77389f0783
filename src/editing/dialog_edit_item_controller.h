#pragma once

#include <string>

#include "services/engine/component.h"
#include "services/engine/weak_handle.h"
#include "services/image/color.h"

namespace dp {

class DrumItem;
class DrumManager;
class ItemKit;
class Node;
class PadSoundReplacer;
class Slider;
class TextInput;

// The pad edit dialog: in edit mode it edits the pad the user tapped — its
// volume, label, loop flag and skin — plays it for a test and replaces its
// sound with a file picked on the device. Volume, label, loop and skin reach
// the kit document when the dialog closes; a new sound is written at once.
//
// Sits on the dialog's node, whose children are "txtTitile", "PanelRight"
// with "ImageSkin", "PadsImage" (eight skin images in skin-index order) and
// "btnLoopSound" (its second child shows the loop mark). The node's Animator
// plays "Open" and "Close"; the end of "Close" calls OnCloseComplete (without
// an Animator the dialog closes at once). Main thread only.
class DialogEditItemController : public Component {
 public:
  WeakHandle<DrumManager> drumManager;
  WeakHandle<PadSoundReplacer> padSoundReplacer;
  WeakHandle<Slider> slideVolume;
  WeakHandle<TextInput> inputText;
  // The loop button's mark when on and when off.
  Color cekSprite = Color::FromBytes(40, 150, 80);
  Color nocekSprite = Color::FromBytes(14, 15, 24);

  int idColor = 0;
  bool isLoop = false;
  bool isShow = false;

  DialogEditItemController();

  void Open();
  void Close();
  void OnCloseComplete();
  void OnChangeVol();
  void OnClickCekLoop();
  void OnClickPadsImage(int id);
  void OnClickPlay();
  void OnClickLoadFromFolder();

 private:
  DrumItem* EditedPad() const;
  ItemKit* KitInUse() const;
  void ShowSkin(Node* image, int index) const;
  void ShowLoopMark();
  void OnPicked(const std::string& path);
  void StopTestLoop();

  // A loop pad played with PLAY loops until it is stopped, and the dialog
  // hides the pad's STOP: the dialog stops it when it closes.
  WeakHandle<DrumItem> testLoop_;
};

}  // namespace dp
