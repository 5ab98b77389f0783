/*
 * Stacks four buttons and a version line in a dialog box and forwards the clicks, including the
 * header's, to DialogController. MenuDialogController only receives the version label.
 */
#include "app/screens/menu_dialog.h"

#include "app/screen_layout.h"
#include "app/screens/dialog_layout.h"
#include "shell/dialog_controller.h"
#include "shell/menu_dialog_controller.h"

namespace dp {

MenuDialogController& BuildMenuDialog(Node& root, DialogController& dialogs) {
  auto [dialog, panel] = AddDialog(root, "MenuDialog", {760, 820});
  auto& menu = dialog.Add<MenuDialogController>();
  AddDialogHeader(panel, "Menu").onClick.AddListener([&dialogs] { dialogs.ShowMenu(false); });

  // The buttons' centres are 140 apart, so a height of 110 leaves gaps of 30; a taller size needs
  // new positions below.
  constexpr Vec2 kSize{560, 110};
  AddTextButton(panel, "btnKits", {0, 220}, kSize, "KITS", look::kAccent, 40).onClick.AddListener([&dialogs] {
    dialogs.ShowKitDialog(true);
  });
  AddTextButton(panel, "btnVolume", {0, 80}, kSize, "VOLUME", look::kBlue, 40).onClick.AddListener([&dialogs] {
    dialogs.ShowSettingVolume(true);
  });
  AddTextButton(panel, "btnFacebook", {0, -60}, kSize, "OUR PAGE", Color::FromBytes(59, 89, 152), 40)
      .onClick.AddListener([&dialogs] { dialogs.OnFBClick(); });
  AddTextButton(panel, "btnExit", {0, -200}, kSize, "EXIT", look::kRed, 40).onClick.AddListener([&dialogs] {
    dialogs.ExitApp();
  });
  // Left empty here; the menu gets the label's address in order to write the version into it.
  menu.txtVersion = &AddLabel(AddBox(panel, "txtVersion", {0, -340}, {600, 50}), "", 30, look::kDimText);
  return menu;
}

}  // namespace dp
