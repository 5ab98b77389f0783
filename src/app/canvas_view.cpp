/*
 * Scales the canvas by the tighter axis and halves the leftover space.
 */
#include "app/canvas_view.h"

#include <algorithm>

namespace dp {

CanvasView CanvasView::Fit(float width, float height) {
  CanvasView view;
  // An empty output keeps scale 1, so ToCanvas can still divide.
  if (width <= 0 || height <= 0) return view;
  view.scale = std::min(width / kCanvasWidth, height / kCanvasHeight);
  view.offsetX = (width - kCanvasWidth * view.scale) / 2;
  view.offsetY = (height - kCanvasHeight * view.scale) / 2;
  return view;
}

}  // namespace dp
