#pragma once

#include "services/engine/component.h"
#include "services/engine/weak_handle.h"

namespace dp {

class BoardEditMode;
class Slider;

// The volume settings: a panel with the sliders of the music and the drums
// (0 … 1), whose values the dialog controller loads and stores.
// It opens with the animation "Show", never in edit mode, and hides the
// banner while it is open. Like the menu it counts as closed as soon as it
// starts to close. Sits on the panel's node. Main thread only.
class ChangeVolSettingController : public Component {
 public:
  WeakHandle<BoardEditMode> boardEditMode;
  // The panel's sliders, linked by the screen.
  WeakHandle<Slider> sliderMusic;
  WeakHandle<Slider> sliderDrum;
  bool isShow = false;

  ChangeVolSettingController();

  void OnEnable() override { isShow = true; }
  void Open();
  void Close();
  void OnCloseComplete();
};

}  // namespace dp
