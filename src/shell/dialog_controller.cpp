/*
 * Decides which dialog the board screen shows and what goes with the change: silencing the pads,
 * hiding the banner, asking for an interstitial. A typical Show method clears the screen through
 * CloseAllDialog, tests edit mode or playback, then opens its own dialog. Update turns a held back
 * key into presses that close one dialog at a time. Volumes and tutorial progress go to Prefs and
 * are flushed at once; Tutorial_First is 0 while the board balloons are due, 1 while the edit-mode
 * one is, and 2 when both are done.
 */
#include "shell/dialog_controller.h"

#include <utility>

#include "board/board_edit_mode.h"
#include "board/board_pads.h"
#include "board/board_playback.h"
#include "board/drum_item.h"
#include "board/playing.h"
#include "kits/kit_dialog_controller.h"
#include "platform/api_ads.h"
#include "platform/ask_ads.h"
#include "platform/prefs.h"
#include "platform/toast.h"
#include "services/device/back_key.h"
#include "services/device/device.h"
#include "services/engine/engine.h"
#include "services/engine/node.h"
#include "services/l10n/localization.h"
#include "services/log/log.h"
#include "services/ui/slider.h"
#include "services/ui/text_input.h"
#include "shell/change_vol_setting_controller.h"
#include "shell/menu_dialog_controller.h"

namespace dp {
namespace {

void ShowInterstitial() { AskAds("interstitial", ApiAds::ShowInterstitialAds()); }
void ShowBanner() { AskAds("banner", ApiAds::ShowBanner()); }
void HideBanner() { AskAds("banner", ApiAds::HideBanner()); }
// No answer counts as not ready, so PacedInterstitial leaves its counter at 0 and tries again on
// the next call.
bool IsInterstitialReady() { return AskAds("interstitial", ApiAds::InterstitialIsReady()).value_or(false); }

// An empty hook means the screen lacks this dialog; the request is logged and otherwise ignored.
void Open(const DialogController::DialogHook& hook, const char* what) {
  if (hook.open) {
    hook.open();
  } else {
    Log::Info(std::string(what) + " is not on this screen");
  }
}
// Silent on an empty hook, unlike Open, because CloseAllDialog goes through the hooks whether or
// not the screen has them.
void Close(const DialogController::DialogHook& hook) {
  if (hook.close) hook.close();
}

// A failed write is only logged; callers carry on. The text in what serves the log message and
// does not select what is flushed.
void Flush(const char* what) {
  if (auto flushed = Prefs::Current().Flush(); !flushed) {
    Log::Error(std::string("Save ") + what + ": " + flushed.error().message);
  }
}

}  // namespace

DialogController::DialogController() {
  // Calls by name carry their flag as text: exactly "false" closes, and anything else, an empty
  // string included, opens.
  RegisterMethod("ShowMenu", [this](const std::string& show) { ShowMenu(show != "false"); });
  RegisterMethod("ShowSettingVolume", [this](const std::string& show) { ShowSettingVolume(show != "false"); });
  RegisterMethod("ShowKitDialog", [this](const std::string& show) { ShowKitDialog(show != "false"); });
  RegisterMethod("ShowInputNewNameKit", [this] { ShowInputNewNameKit(); });
  RegisterMethod("CloseAllDialog", [this] { CloseAllDialog(); });
  RegisterMethod("OnClickTutorialFirst", [this] { OnClickTutorialFirst(); });
  RegisterMethod("OnFBClick", [this] { OnFBClick(); });
  RegisterMethod("ExitApp", [this] { ExitApp(); });
}

void DialogController::Start() {
  // Must be cleared before ShowTutorialEdit, which may show balloon 0 at once and leave the index
  // at 1.
  tutorIndex = 0;
  ShowTutorialEdit();
  countInter = 0;
  countInter2 = 0;
}

// --- the back key

void DialogController::Update() {
  // The timer starts running once the key has been seen held and stops when it passes
  // kBackRelease. It is not cleared there, only when a press is handled.
  if (isBackFrstPressed) {
    delayBack += static_cast<float>(Engine::Current().DeltaTime());
    if (delayBack > kBackRelease) isBackFrstPressed = false;
  }
  if (!BackKey::IsHeldThisFrame()) return;
  isBackFrstPressed = true;
  // The key is reported on every frame it is held, so this spacing keeps one long press from
  // closing a dialog per frame.
  if (delayBack < kBackRepeat) return;
  delayBack = 0;
  Log::Info("On BackPressed");
  OnBackPressed();
}

// The first matching branch wins, so one press undoes one thing. The order of the tests is the
// stacking order: a dialog that opens over another has to be tested before it.
void DialogController::OnBackPressed() {
  auto* volume = changeVolumeSetting.Get();
  auto* menuDialog = menu.Get();
  auto* kits = kitDialogController.Get();
  // The dialog on top closes, in edit mode too; with none open, edit mode
  // asks to be finished first instead of opening the menu.
  if (volume && volume->isShow) {
    volume->Close();
  } else if (metronomeDialog.IsShow()) {
    Close(metronomeDialog);
  } else if (menuDialog && menuDialog->isShow) {
    menuDialog->Close();
  } else if (IsNewNameKitShown()) {
    // The name popup opens over the kit dialog.
    HideNewNameKit();
  } else if (kits && kits->isShow) {
    // A delete waiting for its answer is on top of the list: it is kept.
    if (Node* confirm = kits->objConfirmDelete.Get(); confirm && confirm->IsActiveSelf()) {
      kits->OnClickCancelDelete();
    } else {
      kits->Close();
    }
  } else if (changePadsSkinController.IsShow()) {
    Close(changePadsSkinController);
  } else if (changeSoundDialogController.IsShow()) {
    // Tested ahead of the pad edit dialog, which stays open beneath the picker, so the first press
    // returns to it and a second one closes it.
    Close(changeSoundDialogController);
  } else if (dialogEditItemController.IsShow()) {
    Close(dialogEditItemController);
  } else if (playDialogController.IsShow()) {
    Close(playDialogController);
    ShowBanner();
  } else if (IsEdit()) {
    Toast::Show("Finish Editing");
  } else if (menuDialog) {
    menuDialog->Open();
  }
}

// --- opening and closing

void DialogController::CloseAllDialog() {
  // Safe to repeat for the volume panel, whose Close returns early when it is not shown. If it was
  // open, its Close brings the banner back, so callers that want the banner hidden must hide it
  // after this call.
  if (auto* menuDialog = menu.Get()) menuDialog->Close();
  Close(playDialogController);
  if (auto* volume = changeVolumeSetting.Get()) volume->Close();
  if (auto* kits = kitDialogController.Get()) kits->Close();
  Close(dialogEditItemController);
  Close(changePadsSkinController);
  Close(changeSoundDialogController);
  Close(metronomeDialog);
  HideNewNameKit();
}

void DialogController::ShowMenu(bool show) {
  // Tested before anything is closed, so in edit mode a request for the menu leaves the open
  // dialogs alone.
  if (show && IsEdit()) return;
  StopAllPads();
  CloseAllDialog();
  auto* menuDialog = menu.Get();
  if (!menuDialog) return;
  if (show) {
    menuDialog->Open();
  } else {
    menuDialog->Close();
  }
}

void DialogController::ShowPlayDialog(bool show) {
  CloseAllDialog();
  if (!show) {
    HideBanner();
    Close(playDialogController);
    return;
  }
  if (IsEdit()) return;
  StopAllPads();
  ShowInterstitialIfLaunched();
  // Has to follow CloseAllDialog, since closing an open volume panel shows the banner again.
  HideBanner();
  Open(playDialogController, "The play dialog");
}

void DialogController::ShowSettingVolume(bool show) {
  CloseAllDialog();
  auto* volume = changeVolumeSetting.Get();
  if (!show) {
    if (volume) volume->Close();
    return;
  }
  StopAllPads();
  if (IsEdit()) return;
  // The sliders are filled before the panel opens; a volume that was never stored reads as 1.0,
  // full level. CloseAllDialog has already cleared the panel's isShow, which would otherwise make
  // Open return early.
  SettingsStore& store = Prefs::Current();
  if (Slider* music = VolumeSlider(&ChangeVolSettingController::sliderMusic))
    music->SetValueWithoutNotify(store.GetFloat("VolumeMusic", 1.0f));
  if (Slider* drums = VolumeSlider(&ChangeVolSettingController::sliderDrum))
    drums->SetValueWithoutNotify(store.GetFloat("VolumeDrum", 1.0f));
  if (volume) volume->Open();
}

void DialogController::ShowKitDialog(bool show) {
  CloseAllDialog();
  auto* kits = kitDialogController.Get();
  if (!show) {
    ShowBanner();
    ShowInterstitial();
    if (kits) kits->Close();
    return;
  }
  // Both refusals come after the other dialogs have closed but before StopAllPads, so a refused
  // request does not cut off the pads. Recording is tested first to get its own message.
  const BoardPlayback* board = boardPlayback.Get();
  if (board && board->IsRecording()) {
    Toast::Show("Cannot open kit while recording.");
    return;
  }
  if (board && board->playing != Playing::None) {
    Toast::Show("Cannot open kit while playing song.");
    return;
  }
  StopAllPads();
  if (IsEdit()) return;
  ShowInterstitialIfLaunched();
  HideBanner();
  if (kits) kits->Open();
}

void DialogController::ShowEditItemController(bool show) {
  CloseAllDialog();
  if (show) {
    // Each of the two paced dialogs has its own counter, so opening the pad editor does not use up
    // the sound picker's turns.
    PacedInterstitial(countInter, kEditItemCycle);
    HideBanner();
    Open(dialogEditItemController, "The pad edit dialog");
  } else {
    HideBanner();
    Close(dialogEditItemController);
  }
}

void DialogController::ShowChangeSoundKitDialog(bool show) {
  if (show) {
    // The picker opens over the pad edit dialog, which stays open.
    PacedInterstitial(countInter2, kSoundCycle);
    HideBanner();
    Open(changeSoundDialogController, "The sound picker");
    return;
  }
  // Closing the picker this way also closes the pad edit dialog under it, unlike the back key,
  // which closes the picker alone.
  CloseAllDialog();
  // Up to the third launch each close asks for an ad. After that it does so only while countInter2
  // is in mid-cycle, that is, after PacedInterstitial showed one on opening and before the counter
  // wrapped to 0.
  if (LaunchCount() <= 3 || countInter2 >= 1) ShowInterstitial();
  Close(changeSoundDialogController);
}

void DialogController::ShowChangePadsSkinController(bool show) {
  CloseAllDialog();
  if (show) {
    ShowInterstitialIfLaunched();
    HideBanner();
    Open(changePadsSkinController, "The skin picker");
  } else {
    ShowBanner();
    Close(changePadsSkinController);
  }
}

void DialogController::ShowInputNewNameKit() {
  // The popup opens over the kit dialog, whose user list shows the new row.
  Node* popup = inputNewNameKit.Get();
  if (!popup) return;
  // Cleared on each opening, so a name typed earlier does not reappear.
  if (TextInput* input = inputNewKitName.Get()) input->SetTextWithoutNotify("");
  popup->SetActive(true);
}

// --- volumes

void DialogController::OnChangeVolDrum() {
  Slider* slider = VolumeSlider(&ChangeVolSettingController::sliderDrum);
  // No panel or no slider means there is no value to read, so the stored volume and the current
  // gain stay as they are.
  if (!slider) return;
  const float value = slider->Value();
  Prefs::Current().SetFloat("VolumeDrum", value);
  Flush("VolumeDrum");
  // The next touch already plays at the new gain.
  DrumItem::volMasterDrum = value;
}

void DialogController::OnChangeVolMusic() {
  Slider* slider = VolumeSlider(&ChangeVolSettingController::sliderMusic);
  if (!slider) return;
  const float value = slider->Value();
  Prefs::Current().SetFloat("VolumeMusic", value);
  Flush("VolumeMusic");
  // The board is told directly as well, so the new level does not depend on it reading the store
  // again.
  if (BoardPlayback* board = boardPlayback.Get()) board->OnChagneVolMusic(value);
}

// Takes a pointer to member so that both sliders share one null check: the result is null when
// either the panel or the chosen slider is gone.
Slider* DialogController::VolumeSlider(WeakHandle<Slider> ChangeVolSettingController::*slider) const {
  auto* volume = changeVolumeSetting.Get();
  return volume ? (volume->*slider).Get() : nullptr;
}

// --- the first-use tutorial: six balloons on the board, then one more the
// first time edit mode is on.

void DialogController::ShowTutorialEdit() {
  // The phase is stored only after the last balloon, so a tutorial broken off half-way starts
  // again from the first one.
  if (Prefs::Current().GetInt("Tutorial_First", 0) > 0) return;
  SetTutorialShown(true);
  OnClickTutorialFirst();
}

void DialogController::OnClickTutorialFirst() {
  if (Prefs::Current().GetInt("Tutorial_First", 0) == 1) {
    EditTutorialStep();
    return;
  }
  if (Prefs::Current().GetInt("Tutorial_First", 0) >= 2) return;
  // Calls with tutorIndex 0 to 5 show one balloon each, 0 to 2 in the first group and 3 to 5 in
  // the next. The call that finds 6 hides everything and stores phase 1.
  if (tutorIndex > 5) {
    SetTutorialShown(false);
    StoreTutorial(1);
    SetTutorialGroup(kBoardFirst, false);
    SetTutorialGroup(kBoardNext, false);
    return;
  }
  SetTutorialGroup(kBoardFirst, tutorIndex < 3);
  SetTutorialGroup(kBoardNext, tutorIndex > 2);
  ShowBalloon(tutorIndex);
  tutorIndex += 1;
}

void DialogController::EditTutorialStep() {
  // Outside edit mode nothing changes and the phase stays 1, so the last balloon waits for a call
  // made while editing.
  if (!IsEdit() || Prefs::Current().GetInt("Tutorial_First", 0) == 2) return;
  SetTutorialShown(true);
  // The board balloons leave the index at 6, which becomes 0 here. That call shows the edit group
  // and sets 1; the next finds 1, hides the groups and stores phase 2.
  if (tutorIndex > 1) tutorIndex = 0;
  if (tutorIndex == 1) {
    SetTutorialShown(false);
    StoreTutorial(2);
    SetTutorialGroup(kBoardFirst, false);
    SetTutorialGroup(kBoardNext, false);
    SetTutorialGroup(kEditGroup, false);
    return;
  }
  SetTutorialGroup(kBoardFirst, false);
  SetTutorialGroup(kBoardNext, false);
  SetTutorialGroup(kEditGroup, true);
  tutorIndex = 1;
}

// Switches every balloon, not just the new one, so the previous one disappears in the same pass. A
// step without a balloon hides them all.
void DialogController::ShowBalloon(int step) {
  for (std::size_t b = 0; b < tutorBalloons.size(); ++b) {
    if (Node* balloon = tutorBalloons[b].Get()) balloon->SetActive(step == static_cast<int>(b));
  }
}

void DialogController::SetTutorialShown(bool shown) {
  if (Node* overlay = tutorEditParent.Get()) overlay->SetActive(shown);
}

void DialogController::SetTutorialGroup(std::size_t group, bool shown) {
  if (Node* found = tutorGroups[group].Get()) found->SetActive(shown);
}

void DialogController::StoreTutorial(int phase) {
  Prefs::Current().SetInt("Tutorial_First", phase);
  Flush("Tutorial_First");
}

// --- the maker's page and quitting

void DialogController::OnFBClick() {
  const std::string app = facebookAppPrefix + facebookPageId;
  // The web address is tried only when the app link could not be opened; a failure is logged for
  // the web address alone.
  if (Device::Instance().OpenUrl(app)) return;
  const std::string web = facebookWebPrefix + facebookPageId;
  if (auto opened = Device::Instance().OpenUrl(web); !opened) Log::Warning(opened.error().message);
}

void DialogController::ExitApp() {
  // Flushed before quitting is requested, so that values set but not yet written are not left to
  // the shutdown.
  Flush("settings");
  Device::Instance().RequestQuit();
}

// --- helpers

int DialogController::LaunchCount() const { return Prefs::Current().GetInt("AppShowGameOpen", 0); }

// Shows an ad on one call in every cycle, once the app has been launched often enough. With a
// cycle of 3, the first call shows it and sets 1, the second sets 2, the third reaches 3 and wraps
// to 0, and the fourth may show again. While no ad is ready the counter stays at 0, so the turn is
// not lost.
void DialogController::PacedInterstitial(int& counter, int cycle) {
  if (LaunchCount() >= kPacedLaunches && counter == 0 && IsInterstitialReady()) {
    ShowInterstitial();
    counter = 1;
  } else if (counter >= 1) {
    counter += 1;
    if (counter > cycle - 1) counter = 0;
  }
}

void DialogController::ShowInterstitialIfLaunched() {
  if (LaunchCount() >= kPacedLaunches) ShowInterstitial();
}

void DialogController::StopAllPads() {
  if (BoardPads* pads = boardPads.Get()) pads->StopAllPads();
}

// A screen without an edit mode component counts as not editing.
bool DialogController::IsEdit() const {
  const BoardEditMode* editMode = boardEditMode.Get();
  return editMode && editMode->isEdit;
}

bool DialogController::IsNewNameKitShown() const {
  const Node* popup = inputNewNameKit.Get();
  return popup && popup->IsActiveSelf();
}

void DialogController::HideNewNameKit() {
  if (Node* popup = inputNewNameKit.Get()) popup->SetActive(false);
}

}  // namespace dp
