#pragma once

#include "services/ui/vec2.h"

namespace dp {

// One step of one pointer (the mouse is 0, each finger has its own id), in
// canvas points (y down). Plain data: any thread.
struct PointerEvent {
  int pointerId = 0;
  Vec2 position;
  Vec2 pressPosition;
  // Movement since the previous event of this pointer.
  Vec2 delta;
};

}  // namespace dp
