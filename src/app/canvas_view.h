#pragma once

#include "services/ui/canvas_rect.h"
#include "services/ui/vec2.h"

namespace dp {

// How the 1920 × 1080 canvas sits in a window of any size: scaled by the same
// factor on both axes, centred, with bars on the two sides that are left over.
// Window points and canvas points both have y down. Plain data: any thread.
struct CanvasView {
  float scale = 1;
  float offsetX = 0;
  float offsetY = 0;

  // The view for an output of width × height pixels.
  static CanvasView Fit(float width, float height);

  Vec2 ToCanvas(Vec2 outputPoint) const {
    return {(outputPoint.x - offsetX) / scale, (outputPoint.y - offsetY) / scale};
  }
  Vec2 ToOutput(Vec2 canvasPoint) const { return {canvasPoint.x * scale + offsetX, canvasPoint.y * scale + offsetY}; }
  CanvasRect ToOutput(const CanvasRect& rect) const {
    return {rect.x * scale + offsetX, rect.y * scale + offsetY, rect.width * scale, rect.height * scale};
  }
};

}  // namespace dp
