#pragma once

#include <string>

#include "services/engine/node.h"
#include "services/image/color.h"
#include "services/ui/text_label.h"
#include "services/ui/vec2.h"

namespace dp {

// The building blocks the screens are laid out with, on the landscape canvas
// (centre at the origin, y up). Main thread only.

// A child named name, placed at position with the given size.
Node& AddBox(Node& parent, const char* name, Vec2 position, Vec2 size);

// A text on node, in the given size and colour; a text that is a term of the
// localization table is drawn in the current language (TextLabel::isTerm).
TextLabel& AddLabel(Node& node, std::string text, float fontSize, Color color, bool isBold = false);

}  // namespace dp
