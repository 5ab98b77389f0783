#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>

#include "board/board_dialogs.h"
#include "services/engine/component.h"
#include "services/engine/weak_handle.h"

namespace dp {

class BoardEditMode;
class BoardPads;
class BoardPlayback;
class ChangeVolSettingController;
class KitController;
class KitDialogController;
class MenuDialogController;
class Node;
class Slider;
class TextInput;

// The one place through which the dialogs of the board screen open and close:
// the menu, the play dialog, the volume settings, the kit dialog, the pad edit
// dialog, the skin picker, the sound picker and the new-kit name popup.
// Opening one dialog first closes the others; each opening checks edit mode,
// recording and playback, and paces interstitial ads by the launch counter
// "AppShowGameOpen". It also walks the first-use tutorial, handles the back
// key every frame, stores the two volumes, opens the maker's page and quits.
// Main thread only.
class DialogController : public Component, public BoardDialogs {
 public:
  // A dialog that another piece of the screen provides: how to open it, close
  // it and tell whether it is shown. An empty hook opens nothing and counts
  // as closed.
  struct DialogHook {
    std::function<void()> open;
    std::function<void()> close;
    std::function<bool()> isShow;

    bool IsShow() const { return isShow && isShow(); }
  };

  // Interstitial pacing: the launch count from which openings show ads, and
  // the cycles of the pad edit dialog and the sound picker.
  static constexpr int kPacedLaunches = 5;
  static constexpr int kEditItemCycle = 5;
  static constexpr int kSoundCycle = 4;
  // The back key acts at most every kBackRepeat seconds while held; the
  // debounce ends kBackRelease seconds after it last acted.
  static constexpr float kBackRepeat = 0.2f;
  static constexpr float kBackRelease = 0.5f;

  // --- links set up with the screen
  WeakHandle<MenuDialogController> menu;
  DialogHook playDialogController;
  WeakHandle<ChangeVolSettingController> changeVolumeSetting;
  WeakHandle<KitDialogController> kitDialogController;
  DialogHook dialogEditItemController;
  DialogHook changeSoundDialogController;
  DialogHook changePadsSkinController;
  DialogHook metronomeDialog;
  // The new-kit name popup and its field for the typed name.
  WeakHandle<Node> inputNewNameKit;
  WeakHandle<TextInput> inputNewKitName;
  // The parts of the board the dialogs check and stop.
  WeakHandle<BoardPads> boardPads;
  WeakHandle<BoardPlayback> boardPlayback;
  WeakHandle<BoardEditMode> boardEditMode;
  // The first-use tutorial: its overlay; its groups (the board's first
  // three balloons, its next three, and edit mode's one), indexed by
  // kBoardFirst, kBoardNext and kEditGroup; and the board's six balloons in
  // the order they show.
  WeakHandle<Node> tutorEditParent;
  static constexpr std::size_t kBoardFirst = 0;
  static constexpr std::size_t kBoardNext = 1;
  static constexpr std::size_t kEditGroup = 2;
  std::array<WeakHandle<Node>, 3> tutorGroups;
  std::array<WeakHandle<Node>, 6> tutorBalloons;

  // The maker's page: the page id and the two addresses it is opened with.
  std::string facebookPageId = "drumpads.app";
  std::string facebookAppPrefix = "fb://page/";
  std::string facebookWebPrefix = "https://www.facebook.com/";

  // --- state
  int tutorIndex = 0;
  int countInter = 0;
  int countInter2 = 0;
  float delayBack = 1.0f;
  bool isBackFrstPressed = false;

  DialogController();

  void Start() override;
  void Update() override;

  void ShowMenu(bool show);
  void ShowPlayDialog(bool show) override;
  void ShowSettingVolume(bool show);
  void ShowKitDialog(bool show);
  void ShowEditItemController(bool show) override;
  void ShowChangeSoundKitDialog(bool show);
  void ShowChangePadsSkinController(bool show);
  void ShowInputNewNameKit();
  void CloseAllDialog() override;

  void OnChangeVolDrum();
  void OnChangeVolMusic();

  void ShowTutorialEdit();
  void OnClickTutorialFirst() override;

  void OnFBClick();
  void ExitApp();

  // What one press of the back key does, after the debounce let it through.
  void OnBackPressed();

 private:
  int LaunchCount() const;
  void PacedInterstitial(int& counter, int cycle);
  void ShowInterstitialIfLaunched();
  void StopAllPads();
  bool IsEdit() const;
  bool IsNewNameKitShown() const;
  void HideNewNameKit();
  Slider* VolumeSlider(WeakHandle<Slider> ChangeVolSettingController::*slider) const;
  void EditTutorialStep();
  void ShowBalloon(int step);
  void SetTutorialShown(bool shown);
  void SetTutorialGroup(std::size_t group, bool shown);
  void StoreTutorial(int phase);
};

}  // namespace dp
