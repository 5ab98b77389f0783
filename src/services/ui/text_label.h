#pragma once

#include <cstdint>
#include <string>

#include "services/engine/cloneable_component.h"
#include "services/image/color.h"

namespace dp {

enum class TextAlignment { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

// A line or block of text inside its node's rectangle. fontSize is in canvas
// units before the node's scale. A caption or tip of a screen (isTerm) is
// drawn in the current language when its text is a term of the localization
// table; data such as a kit's name is drawn as written. Main thread only.
class TextLabel : public CloneableComponent<TextLabel> {
 public:
  std::string text;
  float fontSize = 36;
  Color color{0, 0, 0, 1};
  TextAlignment alignment = TextAlignment::Center;
  bool isBold = false;
  // Long text breaks into lines at the rectangle's width; otherwise it is cut.
  bool wraps = true;
  // One line that is drawn smaller, down to kMinShrink of fontSize, rather
  // than broken or cut where it is a little too long (a kit's name).
  bool shrinksToFit = false;
  static constexpr float kMinShrink = 0.6f;
  // The text is a caption that follows the language (screens' layouts set it).
  bool isTerm = false;

  // What is drawn: the text, or its translation when isTerm and it is a term.
  const std::string& Shown() const;

 private:
  mutable std::string cachedSource_;
  mutable std::string cachedShown_;
  mutable std::uint64_t cachedRevision_ = 0;
  mutable bool hasCache_ = false;
};

}  // namespace dp
