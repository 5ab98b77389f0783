/*
 * Assembles the strip that covers the top of the screen in edit mode and wires it to its
 * controller. The boxes, labels, fields and buttons are created first to last as children of one
 * panel node, and the controller on that node gets pointers to those it has to read or change.
 * Clicks go either to the controller or, for the pad skins, to the dialog controller. The panel is
 * left inactive at the end, so whoever enters edit mode has to activate it.
 */
#include "app/screens/kit_edit_panel.h"

#include <string>

#include "app/screen_layout.h"
#include "app/screens/dialog_layout.h"
#include "board/board_edit_mode.h"
#include "board/board_pads.h"
#include "board/kit_info_panel.h"
#include "kits/kit_controller.h"
#include "kits/panel_edit_kit_controller.h"
#include "platform/packaged_content.h"
#include "services/ui/canvas_rect.h"
#include "services/ui/image_view.h"
#include "services/ui/text_input.h"
#include "shell/dialog_controller.h"

namespace dp {
namespace {

// Over the board's top strip and its top bar, which edit mode replaces.
constexpr float kPanelHeight = 265;
constexpr float kPanelY = kCanvasHeight / 2 - kPanelHeight / 2;
constexpr std::size_t kNameLimit = 24;
const Color kEditBackground = Color::FromBytes(54, 44, 22);
const Color kEditStripe = Color::FromBytes(250, 190, 40);

// A check box: child 0 the caption, child 1 the box that shows the state.
Button& AddCheckBox(Node& panel, const char* name, Vec2 position, const char* caption) {
  // The caption must be added before the box, since the two are told apart by child index. The
  // box's image gets no colour and its label no text here; both wait for the controller to show a
  // state.
  Node& node = AddBox(panel, name, position, {300, 66});
  node.Add<ImageView>().color = look::kField;
  AddLabel(AddBox(node, "Label", {30, 0}, {220, 60}), caption, 30, look::kText, true).alignment = TextAlignment::Left;
  Node& box = AddBox(node, "Check", {-116, 0}, {48, 48});
  box.Add<ImageView>();
  AddLabel(box, "", 40, look::kText, true);
  return node.Add<Button>();
}

}  // namespace

// The controller keeps pointers to the board, the info panel and the kits, and the skin buttons
// capture dialogs by reference, so all of these must outlive the panel's use.
PanelEditKitController& BuildKitEditPanel(Node& root, BoardPads& pads, BoardEditMode& editMode, KitInfoPanel& kitInfo,
                                          KitController& kits, DialogController& dialogs) {
  Node& panel = AddBox(root, "PanelEditKit", {0, kPanelY}, {kCanvasWidth, kPanelHeight});
  auto& background = panel.Add<ImageView>();
  background.color = kEditBackground;
  // The panel lies over the top bar, so a click on an empty part of it must stop here and not
  // reach a control underneath.
  background.blocksPointer = true;
  AddBox(panel, "Stripe", {0, -kPanelHeight / 2 + 4}, {kCanvasWidth, 8}).Add<ImageView>().color = kEditStripe;
  auto& controller = panel.Add<PanelEditKitController>();
  controller.boardPads = &pads;
  controller.boardEditMode = &editMode;
  controller.kitInfo = &kitInfo;
  controller.kitController = &kits;

  // The kit's icon; a click picks a PNG for it.
  Node& iconButton = AddBox(panel, "btnIcon", {-870, 8}, {150, 150});
  iconButton.Add<ImageView>().color = look::kField;
  Node& icon = AddBox(iconButton, "Image", {0, 10}, {120, 120});
  auto& iconImage = icon.Add<ImageView>();
  iconImage.preserveAspect = true;
  // A placeholder until the controller puts the kit's own icon here. With the aspect preserved, a
  // picture that is not square is fitted into the 120 by 120 box without stretching.
  iconImage.resource = std::string(packaged::kDefaultKitIcon);
  Node& change = AddBox(iconButton, "Caption", {0, -58}, {150, 34});
  change.Add<ImageView>().color = {0, 0, 0, 0.7f};
  AddLabel(change, "CHANGE", 24, look::kText, true);
  iconButton.Add<Button>().onClick.AddListener([&controller] { controller.LoadIconKitFromFolder(); });
  controller.iconKit = &iconImage;

  AddLabel(AddBox(panel, "EditMode", {-560, 58}, {420, 50}), "EDIT MODE", 36, kEditStripe, true).alignment =
      TextAlignment::Left;
  Node& field = AddBox(panel, "InputKitName", {-560, -12}, {420, 80});
  field.Add<ImageView>().color = look::kField;
  auto& input = field.Add<TextInput>();
  input.SetCharacterLimit(kNameLimit);
  Node& text = AddBox(field, "Text", {0, 0}, {396, 76});
  AddLabel(text, "", 40, look::kText, true).alignment = TextAlignment::Left;
  Node& placeholder = AddBox(field, "Placeholder", {0, 0}, {396, 76});
  AddLabel(placeholder, "Kit name", 36, Color::FromBytes(110, 115, 140)).alignment = TextAlignment::Left;
  input.SetTextLabel(text);
  input.SetPlaceholder(placeholder);
  controller.inputKitName = &input;

  // The kit's eight pad skins; a click opens the skin picker.
  AddLabel(AddBox(panel, "SkinsCaption", {-10, 58}, {600, 44}), "Pad skins", 28, look::kDimText);
  Node& skins = AddBox(panel, "IconSkin", {-10, 0}, {600, 70});
  controller.iconSkin = &skins;
  // Centres the row on its box: 3.5 is the middle of the indexes 0 to 7, so Skin1 lies at -259 and
  // Skin8 at 259. With 66 wide boxes every 74 units, 8 units stay free between neighbours. Another
  // number of skins needs another middle.
  for (int i = 0; i < packaged::kSkinCount; ++i) {
    Node& skin =
        AddBox(skins, ("Skin" + std::to_string(i + 1)).c_str(), {(static_cast<float>(i) - 3.5f) * 74, 0}, {66, 66});
    skin.Add<ImageView>().resource = packaged::SkinPath(i);
    // Each skin opens the same picker. The index is not passed on, so the click does not choose
    // the skin it lands on.
    skin.Add<Button>().onClick.AddListener([&dialogs] { dialogs.ShowChangePadsSkinController(true); });
  }
  AddLabel(AddBox(panel, "Hint", {-10, -62}, {640, 40}), "Tap a pad to edit it, DONE to finish", 26, look::kText)
      .wraps = false;

  Button& numbers = AddCheckBox(panel, "btnCekUseNumber", {480, 38}, "Numbers");
  numbers.onClick.AddListener([&controller] { controller.OnClickUseNumber(); });
  Button& touch = AddCheckBox(panel, "btnCekUseTouchAnim", {480, -38}, "Touch light");
  touch.onClick.AddListener([&controller] { controller.OnClickCekUseTouchAnim(); });
  controller.btnCekUseNumber = &numbers;
  controller.btnCekUseTouchAnim = &touch;

  AddTextButton(panel, "btnFinishEdit", {860, 4}, {160, 130}, "DONE", look::kGreen, 44)
      .onClick.AddListener([&controller] { controller.OnFinishEdit(); });
  panel.SetActive(false);
  return controller;
}

}  // namespace dp
