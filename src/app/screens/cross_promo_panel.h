#pragma once

#include "services/engine/node.h"
#include "services/ui/vec2.h"

namespace dp {

class CrossPromoController;

// Builds the board's cross-promotion panel "CPMini" under parent at
// position: a picture and a title on a small button. It hides itself when it
// starts and shows the pending promotion record half a second later, from
// the third launch on; a click opens the promoted app. Main thread only.
CrossPromoController& BuildCrossPromoPanel(Node& parent, Vec2 position);

}  // namespace dp
