#pragma once

#include <string>

#include "services/engine/cloneable_component.h"
#include "services/image/color.h"

namespace dp {

enum class TextAlignment { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

// A line or block of text inside its node's rectangle. fontSize is in canvas
// units before the node's scale. Main thread only.
class TextLabel : public CloneableComponent<TextLabel> {
 public:
  std::string text;
  float fontSize = 36;
  Color color{0, 0, 0, 1};
  TextAlignment alignment = TextAlignment::Center;
  bool isBold = false;
  // Long text breaks into lines at the rectangle's width; otherwise it is cut.
  bool wraps = true;
};

}  // namespace dp
