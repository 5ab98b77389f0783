/*
 * Puts up a modal box that asks for a new kit's name. A shade over the whole canvas holds the
 * panel with the text field and two buttons. The catalogue gets a pointer to the field, so CREATE
 * passes it no name, only the popup's node. The popup starts inactive and the caller shows it
 * through the returned node.
 */
#include "app/screens/new_kit_popup.h"

#include "app/screen_layout.h"
#include "app/screens/dialog_layout.h"
#include "kits/kit_controller.h"
#include "services/ui/canvas_rect.h"
#include "services/ui/image_view.h"
#include "services/ui/text_input.h"

namespace dp {

namespace {
// Kit names are shown on one line of the board's info panel.
constexpr std::size_t kNameLimit = 24;
}  // namespace

Node& BuildNewKitPopup(Node& root, KitController& kits) {
  Node& popup = AddBox(root, "NewKitPopup", {0, 0}, {kCanvasWidth, kCanvasHeight});
  auto& shade = popup.Add<ImageView>();
  shade.color = look::kBackdrop;
  // Stops clicks beside the panel from reaching the screen behind while the popup is open.
  shade.blocksPointer = true;
  Node& edge = AddBox(popup, "Panel", {0, 80}, {1008, 508});
  // The edge is 8 units larger each way than the panel inside it, which leaves a border 4 wide on
  // every side.
  edge.Add<ImageView>().color = look::kPanelEdge;
  Node& panel = AddBox(edge, "Inner", {0, 0}, {1000, 500});
  panel.Add<ImageView>().color = look::kPanel;
  AddLabel(AddBox(panel, "Title", {0, 180}, {900, 80}), "New kit", 56, look::kText, true);
  AddLabel(AddBox(panel, "Prompt", {0, 110}, {900, 50}), "Give your kit a name", 32, look::kDimText);

  Node& field = AddBox(panel, "InputField", {0, 10}, {820, 110});
  field.Add<ImageView>().color = look::kField;
  auto& input = field.Add<TextInput>();
  input.SetCharacterLimit(kNameLimit);
  Node& text = AddBox(field, "Text", {0, 0}, {780, 100});
  AddLabel(text, "", 48, look::kText, true).alignment = TextAlignment::Left;
  Node& placeholder = AddBox(field, "Placeholder", {0, 0}, {780, 100});
  AddLabel(placeholder, "Kit name (click here and type)", 40, Color::FromBytes(110, 115, 140)).alignment =
      TextAlignment::Left;
  input.SetTextLabel(text);
  input.SetPlaceholder(placeholder);
  kits.inputKitName = &input;

  Button& create = AddTextButton(panel, "btnCreate", {-200, -160}, {320, 110}, "CREATE", look::kGreen);
  // The popup is not hidden here as it is by CANCEL; its node goes to the catalogue along with the
  // click. kits is captured by reference and must outlive the popup.
  create.onClick.AddListener([&kits, &popup] { kits.OnClickNewKit(popup); });
  create.confirmsOnEnter = true;
  AddTextButton(panel, "btnCancel", {200, -160}, {320, 110}, "CANCEL", look::kBlue).onClick.AddListener([&popup] {
    popup.SetActive(false);
  });
  popup.SetActive(false);
  return popup;
}

}  // namespace dp
