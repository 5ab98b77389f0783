#include "app/screen_layout.h"

#include <utility>

#include "services/l10n/localization.h"
#include "services/ui/rect_transform.h"

namespace dp {

Node& AddBox(Node& parent, const char* name, Vec2 position, Vec2 size) {
  Node& node = parent.AddChild(name);
  auto& rect = RectTransform::Of(node);
  rect.localPosition = position;
  rect.size = size;
  return node;
}

TextLabel& AddLabel(Node& node, std::string text, float fontSize, Color color, bool isBold) {
  auto& label = node.Add<TextLabel>();
  // A caption that is a term follows the language wherever it is drawn; a
  // label made for data (a kit's name) starts with no such caption.
  label.isTerm = Localization::Instance().Caption(text).has_value();
  label.text = std::move(text);
  label.fontSize = fontSize;
  label.color = color;
  label.isBold = isBold;
  return label;
}

}  // namespace dp
