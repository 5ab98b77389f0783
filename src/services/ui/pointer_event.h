#pragma once

#include <cstdint>
#include <optional>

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
  // How hard the finger pressed, 0 … 1, as the device measured it at the
  // press; 0 where the device reports none (the mouse, most screens).
  float pressure = 0;
  // When the press arrived, on the clock sounds are placed on (the mixer's),
  // for a press that waited before it was handled; none: it is handled as it
  // arrives.
  std::optional<std::int64_t> arrivalNs;
};

}  // namespace dp
