/*
 * Assembles a small clickable panel and hands its picture and title to the controller that sits on
 * the same node. Both start without content, so whatever they show has to come from that
 * controller.
 */
#include "app/screens/cross_promo_panel.h"

#include "app/screen_layout.h"
#include "platform/cross_promo_controller.h"
#include "services/ui/button.h"
#include "services/ui/image_view.h"
#include "services/ui/text_label.h"

namespace dp {
namespace {

constexpr float kWidth = 600;
constexpr float kHeight = 96;
constexpr float kPicture = 84;

}  // namespace

CrossPromoController& BuildCrossPromoPanel(Node& parent, Vec2 position) {
  Node& panel = AddBox(parent, "CPMini", position, {kWidth, kHeight});
  panel.Add<ImageView>().color = Color::FromBytes(36, 40, 60);
  // The controller hides and shows its own node: the panel is its object.
  auto& controller = panel.Add<CrossPromoController>();
  controller.panelPromo = &panel;

  // The picture is inset 6 from the left: its centre is -300 + 42 + 6 = -252, so it spans -294 to
  // -210. The title is 480 wide around 48 and starts at -192.
  Node& picture = AddBox(panel, "Picture", {-kWidth / 2 + kPicture / 2 + 6, 0}, {kPicture, kPicture});
  ImageView& image = picture.Add<ImageView>();
  image.preserveAspect = true;
  controller.image = &image;

  Node& title = AddBox(panel, "Title", {kPicture / 2 + 6, 0}, {kWidth - kPicture - 36, kHeight - 10});
  TextLabel& label = AddLabel(title, "", 32, {1, 1, 1, 1}, true);
  label.alignment = TextAlignment::Left;
  controller.textView = &label;

  panel.Add<Button>().onClick.AddListener([&controller] { controller.OnClickCPMini(); });
  return controller;
}

}  // namespace dp
