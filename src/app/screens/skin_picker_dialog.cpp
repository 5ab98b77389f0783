/*
 * Lays out the skin picker and binds its clicks to the controller that changes the skins. A tap
 * passes on only the skin's index, and the controller works on the kit it was last opened for. The
 * listeners and callbacks hold plain references, so the controller, the kits and the dialogs must
 * all outlive them.
 */
#include "app/screens/skin_picker_dialog.h"

#include <string>

#include "app/screen_layout.h"
#include "app/screens/dialog_layout.h"
#include "board/board_edit_mode.h"
#include "board/board_pads.h"
#include "editing/change_pads_skin_controller.h"
#include "kits/kit_controller.h"
#include "kits/panel_edit_kit_controller.h"
#include "platform/packaged_content.h"
#include "services/ui/image_view.h"
#include "shell/dialog_controller.h"

namespace dp {

ChangePadsSkinController& BuildSkinPickerDialog(Node& root, BoardPads& pads, BoardEditMode& editMode,
                                                KitController& kits, PanelEditKitController& kitPanel,
                                                DialogController& dialogs) {
  auto [dialog, panel] = AddDialog(root, "SkinPickerDialog", {1300, 760});
  auto& controller = dialog.Add<ChangePadsSkinController>();
  controller.boardPads = &pads;
  controller.boardEditMode = &editMode;
  controller.panelEditKitController = &kitPanel;
  AddDialogHeader(panel, "Pad skins").onClick.AddListener([&dialogs] { dialogs.ShowChangePadsSkinController(false); });
  AddLabel(AddBox(panel, "Hint", {0, 240}, {1200, 50}), "Tap a skin to replace it with a PNG from the device", 30,
           look::kDimText);

  Node& skins = AddBox(panel, "PadsImage", {0, -10}, {1200, 420});
  controller.padsImage = &skins;
  // Four columns centred on 0 in two rows. The sixth skin (i = 5) gets x = (1 - 1.5) * 260 = -130
  // and y = -115. Node names count from 1, while SkinPath and OnClickPadsImage take i from 0.
  for (int i = 0; i < packaged::kSkinCount; ++i) {
    const float x = (static_cast<float>(i % 4) - 1.5f) * 260;
    const float y = i < 4 ? 105 : -115;
    Node& skin = AddBox(skins, ("Skin" + std::to_string(i + 1)).c_str(), {x, y}, {200, 200});
    skin.Add<ImageView>().resource = packaged::SkinPath(i);
    skin.Add<Button>().onClick.AddListener([&controller, i] { controller.OnClickPadsImage(i); });
  }
  AddTextButton(panel, "btnDefault", {0, -300}, {420, 100}, "RESTORE DEFAULTS", look::kBlue, 34)
      .onClick.AddListener([&controller] { controller.OnClickDefault(); });

  // Open, close and is-shown, in that order. The kit in use is asked for at each opening, so a
  // change of kit in between is picked up.
  dialogs.changePadsSkinController = {[&controller, &kits] { controller.Open(kits.GetKitInUse()); },
                                      [&controller] { controller.Close(); },
                                      [&controller] { return controller.isShow; }};
  return controller;
}

}  // namespace dp
