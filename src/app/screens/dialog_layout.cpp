/*
 * Supplies the building blocks from which the board's dialogs are put together: text buttons,
 * slider rows, headers and the dialog frame with its two animations. AddDialog comes first and
 * returns the panel on which the other helpers place their nodes. Nothing here opens a dialog;
 * that takes the open trigger on its animator.
 */
#include "app/screens/dialog_layout.h"

#include <memory>

#include "app/screen_layout.h"
#include "services/ui/animation_clip.h"
#include "services/ui/animator.h"
#include "services/ui/canvas_rect.h"
#include "services/ui/image_view.h"
#include "services/ui/rect_transform.h"
#include "services/ui/slider.h"
#include "services/ui/text_label.h"

namespace dp {
namespace {

constexpr double kOpenSeconds = 0.18;
constexpr double kCloseSeconds = 0.14;

}  // namespace

Button& AddTextButton(Node& parent, const char* name, Vec2 position, Vec2 size, const std::string& caption,
                      Color background, float fontSize) {
  Node& node = AddBox(parent, name, position, size);
  node.Add<ImageView>().color = background;
  // The label is 16 narrower than the button, which leaves 8 free at either side of the caption.
  Node& text = AddBox(node, "Label", {0, 0}, {size.x - 16, size.y});
  AddLabel(text, caption, fontSize, look::kText, true);
  return node.Add<Button>();
}

DialogNodes AddDialog(Node& root, const char* name, Vec2 panelSize, const char* openTrigger) {
  Node& dialog = AddBox(root, name, {0, 0}, {kCanvasWidth, kCanvasHeight});
  auto& backdrop = dialog.Add<ImageView>();
  backdrop.color = look::kBackdrop;
  backdrop.blocksPointer = true;

  // The edge is 8 larger than the inner panel in both directions, so 4 of it shows all round as a
  // border.
  Node& edge = AddBox(dialog, "Panel", {0, 0}, {panelSize.x + 8, panelSize.y + 8});
  edge.Add<ImageView>().color = look::kPanelEdge;
  Node& panel = AddBox(edge, "Inner", {0, 0}, panelSize);
  panel.Add<ImageView>().color = look::kPanel;

  auto open = std::make_shared<AnimationClip>();
  open->name = openTrigger;
  // An empty path addresses the dialog node itself, whose image is the backdrop. Its alpha
  // therefore ends at the backdrop's own 0.72, not at 1, and the close clip starts from the same
  // value so that there is no jump.
  open->AddTrack("", AnimatedProperty::Alpha, {{0, 0}, {kOpenSeconds, look::kBackdrop.a}});
  open->AddTrack("Panel", AnimatedProperty::Scale, {{0, 0.85f}, {kOpenSeconds, 1}});
  auto close = std::make_shared<AnimationClip>();
  close->name = "Close";
  close->AddTrack("", AnimatedProperty::Alpha, {{0, look::kBackdrop.a}, {kCloseSeconds, 0}});
  close->AddTrack("Panel", AnimatedProperty::Scale, {{0, 1}, {kCloseSeconds, 0.85f}});
  close->endMethod = "OnCloseComplete";
  auto& animator = dialog.Add<Animator>();
  animator.MapTrigger(openTrigger, open);
  animator.MapTrigger("Close", close);

  dialog.SetActive(false);
  // The panel returned is "Inner", a child of the animated "Panel", so whatever a dialog puts on
  // it scales along.
  return {dialog, panel};
}

Button& AddDialogHeader(Node& panel, const std::string& title) {
  const Vec2 size = RectTransform::Of(panel).size;
  // The title's left edge lies 40 inside the panel: for a width of 1560 the centre is -780 + 40 +
  // 400 = -340 and the box begins at -740.
  Node& titleNode = AddBox(panel, "Title", {-size.x / 2 + 40 + 400, size.y / 2 - 60}, {800, 80});
  AddLabel(titleNode, title, 56, look::kText, true).alignment = TextAlignment::Left;
  return AddTextButton(panel, "btnClose", {size.x / 2 - 70, size.y / 2 - 60}, {96, 86}, "X", look::kRed, 44);
}

Slider& AddSliderRow(Node& panel, const char* name, const char* caption, float y, WeakHandle<TextLabel>& value) {
  constexpr float kWidth = 330;
  TextLabel& label = AddLabel(AddBox(panel, "Caption", {-215, y}, {180, 46}), caption, 30, look::kDimText, true);
  label.alignment = TextAlignment::Left;
  Node& track = AddBox(panel, name, {45, y}, {kWidth, 36});
  track.Add<ImageView>().color = look::kField;
  Node& fill = AddBox(track, "Fill", {0, 0}, {kWidth, 36});
  auto& fillRect = RectTransform::Of(fill);
  // Held at the left middle of the track, the fill keeps its left end in place when its width
  // changes.
  fillRect.anchor = fillRect.pivot = {0, 0.5f};
  fill.Add<ImageView>().color = look::kBlue;
  Node& handle = AddBox(track, "Handle", {0, 0}, {26, 60});
  handle.Add<ImageView>().color = look::kText;
  auto& slider = track.Add<Slider>();
  slider.SetFill(fill);
  slider.SetHandle(handle);
  value = &AddLabel(AddBox(panel, "Value", {270, y}, {130, 46}), "", 26, look::kText, true);
  return slider;
}

}  // namespace dp
