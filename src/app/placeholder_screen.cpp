/*
 * Builds a simple screen under a given root: a background, a title, a status line and a button
 * that counts its clicks in the status line. Siblings are added back to front, so the background
 * has to come first.
 */
#include "app/placeholder_screen.h"

#include <memory>
#include <string>

#include "services/ui/button.h"
#include "services/ui/image_view.h"
#include "services/ui/rect_transform.h"
#include "services/ui/text_label.h"

namespace dp {
namespace {

Node& AddBox(Node& parent, const char* name, Vec2 position, Vec2 size) {
  Node& node = parent.AddChild(name);
  auto& rect = RectTransform::Of(node);
  rect.localPosition = position;
  rect.size = size;
  return node;
}

// Returns the label so that a caller can change its text later, as the click handler does.
TextLabel& AddLabel(Node& node, std::string text, float fontSize, Color color, bool isBold = false) {
  auto& label = node.Add<TextLabel>();
  label.text = std::move(text);
  label.fontSize = fontSize;
  label.color = color;
  label.isBold = isBold;
  return label;
}

}  // namespace

void BuildPlaceholderScreen(Node& root) {
  Node& background = AddBox(root, "Background", {0, 0}, {1920, 1080});
  background.Add<ImageView>().color = Color::FromBytes(24, 26, 38);

  Node& title = AddBox(root, "lblTitle", {0, 260}, {1400, 160});
  AddLabel(title, "drumpads", 120, Color::FromBytes(240, 240, 250), true);

  Node& status = AddBox(root, "lblStatus", {0, -260}, {1200, 80});
  auto& statusLabel = AddLabel(status, "Ready", 44, Color::FromBytes(170, 175, 200));

  Node& button = AddBox(root, "btnStart", {0, 0}, {480, 160});
  button.Add<ImageView>().color = Color::FromBytes(230, 90, 60);
  Node& caption = button.AddChild("Text");
  AddLabel(caption, "Start", 64, {1, 1, 1, 1}, true);

  // The label outlives the click handler: both belong to this screen.
  auto clicks = std::make_shared<int>(0);
  // The count is shared because it must outlive this function, and copies of the handler then use
  // the same number. The first click shows "Tapped 1".
  button.Add<Button>().onClick.AddListener([clicks, &statusLabel] {
    ++*clicks;
    statusLabel.text = "Tapped " + std::to_string(*clicks);
  });
}

}  // namespace dp
