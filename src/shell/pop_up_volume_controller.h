#pragma once

#include "services/engine/component.h"
#include "services/engine/weak_handle.h"

namespace dp {

class BoardEditMode;
class Slider;

// A small popup with one slider showing the volume of the pad being edited
// (0 … 1 for 0 … 100 %). It only shows the volume: the pad edit dialog's own
// slider is the control that changes it, so the board screen does not offer
// this popup. It counts as open until its closing animation ends. Sits on the
// panel's node. Main thread only.
class PopUpVolumeController : public Component {
 public:
  WeakHandle<Slider> slideVolume;
  WeakHandle<BoardEditMode> boardEditMode;
  bool isShow = false;

  PopUpVolumeController();

  // The slider's value × 100, and back.
  float Volume() const;
  void Volume(float value);

  // Nothing when open, or when no pad is being edited.
  void Open();
  void Close();
  void OnCloseComplete();
  // The slider's change handler: the popup changes nothing.
  void OnChangeVolume() {}
};

}  // namespace dp
