/*
 * Opens and closes a slider panel through its animator, copying the edited pad's volume to the
 * slider at each opening.
 */
#include "shell/pop_up_volume_controller.h"

#include "board/board_edit_mode.h"
#include "board/drum_item.h"
#include "services/engine/node.h"
#include "services/ui/animator.h"
#include "services/ui/slider.h"

namespace dp {

PopUpVolumeController::PopUpVolumeController() {
  RegisterMethod("OnCloseComplete", [this] { OnCloseComplete(); });
}

float PopUpVolumeController::Volume() const {
  const Slider* slider = slideVolume.Get();
  return slider ? slider->Value() * 100 : 0;
}

void PopUpVolumeController::Volume(float value) {
  // A pad volume of 80 puts the slider at 0.8.
  if (Slider* slider = slideVolume.Get()) slider->SetValue(value / 100);
}

void PopUpVolumeController::Open() {
  const BoardEditMode* board = boardEditMode.Get();
  const DrumItem* pad = board ? board->drumEdit.Get() : nullptr;
  if (isShow || !pad) return;
  GetNode().SetActive(true);
  if (auto* animator = GetNode().Get<Animator>()) animator->SetTrigger("Open");
  isShow = true;
  Volume(pad->volume);
}

void PopUpVolumeController::Close() {
  if (!isShow) return;
  if (auto* animator = GetNode().Get<Animator>()) {
    // isShow stays true here, so an Open during the animation does nothing until OnCloseComplete
    // has run.
    animator->SetTrigger("Close");
  } else {
    // With no animation to wait for, the panel is hidden at once.
    OnCloseComplete();
  }
}

void PopUpVolumeController::OnCloseComplete() {
  GetNode().SetActive(false);
  isShow = false;
}

}  // namespace dp
