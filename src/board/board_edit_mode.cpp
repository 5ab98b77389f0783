/*
 * Switches the board into and out of edit mode and opens the pad dialog for the selected pad.
 * Entering silences the music and the pads before the pads are told to show the edit state;
 * leaving undoes that state and lets go of the selected pad.
 */
#include "board/board_edit_mode.h"

#include <string>

#include "board/board_pads.h"
#include "board/board_playback.h"
#include "board/kit_info_panel.h"
#include "board/touch_ripple.h"
#include "platform/api_ads.h"
#include "platform/ask_ads.h"
#include "platform/toast.h"
#include "services/audio/audio_source.h"

namespace dp {

bool BoardEditMode::RefuseWhileEditing() const {
  if (!isEdit) return false;
  Toast::Show("Finish Editing");
  return true;
}

void BoardEditMode::OnClickEdit() {
  BoardKit* kits = links_.kitController.Get();
  if (isEdit || !kits || !kits->KitInUseInfo()) return;
  // Outside groups 1 and 2 the click is dropped silently, unlike the two refusals below, which
  // show a toast.
  if (pads_.groupActive != 1 && pads_.groupActive != 2) return;
  if (playback_.IsRecording()) {
    Toast::Show("Cannot edit while recording.");
    return;
  }
  if (playback_.playing != Playing::None) {
    Toast::Show("Cannot edit while playing song.");
    return;
  }
  ripple_.isNewAnim = true;
  playback_.StopMusicSource();
  if (auto* midi = links_.midiPlayerController.Get(); midi && midi->isPlaying()) midi->Stop();
  pads_.StopAllPads();
  isEdit = true;
  pads_.SetEditOnPads(true);
  if (auto* panel = links_.panelEditKitController.Get()) panel->ShowKitInUse();
  if (auto* dialogs = links_.dialogController.Get()) dialogs->OnClickTutorialFirst();
}

void BoardEditMode::OnDrumItemEdit() {
  // drumEdit has to be set before this is called; without a selected pad no dialog opens.
  if (!isEdit || !drumEdit) return;
  ripple_.isNewAnim = true;
  AskAds("banner", ApiAds::HideBanner());
  if (auto* dialogs = links_.dialogController.Get()) dialogs->ShowEditItemController(true);
}

void BoardEditMode::FinishEdit() {
  // Makes a second call harmless: the kit info and the clip are touched only when an edit really
  // ends.
  if (!isEdit) return;
  isEdit = false;
  pads_.SetEditOnPads(false);
  kitInfo_.UpdateKitInfo();
  drumEdit.Reset();
  if (playback_.sourcePlay) playback_.sourcePlay->SetClip(nullptr);
}

}  // namespace dp
