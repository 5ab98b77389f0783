#pragma once

#include "services/engine/cloneable_component.h"
#include "services/engine/node.h"
#include "services/ui/canvas_rect.h"
#include "services/ui/vec2.h"

namespace dp {

// Where a UI element sits, the way layouts are authored: canvas units with y
// up. The element's pivot (0..1 inside its own rectangle; 0.5, 0.5 is the
// centre) sits at localPosition from the anchor point (0..1 inside the
// parent's rectangle). size is before scale; scale applies to the element and
// everything under it. A node without a RectTransform covers its parent's
// rectangle; a root covers the whole canvas.
//
// rotation (degrees, counter-clockwise) turns the element's drawing about its
// pivot; layout and hit testing ignore it.
//
// Main thread only.
class RectTransform : public CloneableComponent<RectTransform> {
 public:
  Vec2 localPosition{0, 0};
  Vec2 localScale{1, 1};
  Vec2 size{100, 100};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchor{0.5f, 0.5f};
  float rotation = 0;

  // The node's RectTransform, added when it has none.
  static RectTransform& Of(Node& node);
  // The node's rectangle on the canvas (y down), as drawn.
  static CanvasRect CanvasRectOf(const Node& node);
  // The product of the scales from the root down to the node, for text sizes.
  static Vec2 CanvasScaleOf(const Node& node);
};

}  // namespace dp
