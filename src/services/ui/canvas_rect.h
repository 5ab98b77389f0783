#pragma once

#include "services/ui/vec2.h"

namespace dp {

// Every screen is laid out on this reference canvas; the window scales it to
// its own size.
inline constexpr float kCanvasWidth = 1920;
inline constexpr float kCanvasHeight = 1080;

// A rectangle on the canvas as the window draws it: x to the right and y down
// from the top-left corner. Plain data: any thread.
struct CanvasRect {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;

  bool Contains(Vec2 point) const {
    return point.x >= x && point.x < x + width && point.y >= y && point.y < y + height;
  }
  Vec2 Center() const { return {x + width / 2, y + height / 2}; }
  friend bool operator==(const CanvasRect&, const CanvasRect&) = default;
};

}  // namespace dp
