#pragma once

#include <memory>

#include "app/screens/board_screen.h"
#include "board_fixture.h"
#include "kits/kit_dialog_controller.h"
#include "services/device/back_key.h"
#include "shell/change_vol_setting_controller.h"
#include "shell/menu_dialog_controller.h"

namespace dp {

// The real board screen with the default kit, and the dialogs that later
// pieces bring standing in as hooks that remember whether they are open.
class ShellTest : public BoardTest {
 protected:
  struct FakeDialog {
    bool isShow = false;
    int opened = 0;
    int closed = 0;
  };

  void SetUp() override {
    WriteKit(MakeKit());
    BackKey::Reset();
    StartScreen();
  }
  void TearDown() override { BackKey::Reset(); }

  // Builds the board screen on a fresh engine: a new start of the app.
  void StartScreen() {
    if (dialogs) {
      engine.reset();
      engine = std::make_unique<Engine>(EngineOptions{.isHeadless = true, .targetFrameRate = 60});
    }
    BuildBoardScreen(engine->Screen());
    Node& screen = engine->Screen();
    dialogs = screen.FindChild("Controllers")->Get<DialogController>();
    kits = screen.FindChild("Controllers")->Get<KitController>();
    recorder = screen.FindChild("Controllers")->Get<RecordController>();
    board = screen.FindChild("DrumManager")->Get<DrumManager>();
    menu = screen.FindChild("MenuDialog")->Get<MenuDialogController>();
    volume = screen.FindChild("VolumeDialog")->Get<ChangeVolSettingController>();
    kitDialog = screen.FindChild("KitDialog")->Get<KitDialogController>();
    newKit = screen.FindChild("NewKitPopup");
    tutorial = screen.FindChild("TutorialFirst");
    Hook(dialogs->playDialogController, play);
    Hook(dialogs->dialogEditItemController, editItem);
    Hook(dialogs->changeSoundDialogController, sound);
    Hook(dialogs->changePadsSkinController, skin);
    Step(3);
  }

  static void Hook(DialogController::DialogHook& hook, FakeDialog& fake) {
    fake = {};
    hook.open = [&fake] {
      fake.isShow = true;
      ++fake.opened;
    };
    hook.close = [&fake] {
      if (fake.isShow) ++fake.closed;
      fake.isShow = false;
    };
    hook.isShow = [&fake] { return fake.isShow; };
  }

  // One press of the back key, let go before the next frame.
  void PressBack() {
    BackKey::Press();
    Step(1);
    BackKey::Release();
    BackKey::EndFrame();
  }

  // Long enough for every opening and closing animation to end.
  void Settle() { Step(20); }

  MenuDialogController* menu = nullptr;
  ChangeVolSettingController* volume = nullptr;
  KitDialogController* kitDialog = nullptr;
  Node* newKit = nullptr;
  Node* tutorial = nullptr;
  FakeDialog play, editItem, sound, skin;
};

}  // namespace dp
