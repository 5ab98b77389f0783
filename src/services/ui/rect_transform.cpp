#include "services/ui/rect_transform.h"

#include <algorithm>
#include <cmath>

namespace dp {
namespace {

// A rectangle in canvas units with y up from the bottom-left corner, and the
// scale that applies inside it.
struct Frame {
  Vec2 min;
  Vec2 size;
  Vec2 scale{1, 1};
};

Frame FrameOf(const Node& node) {
  Frame parent = node.Parent() ? FrameOf(*node.Parent()) : Frame{{0, 0}, {kCanvasWidth, kCanvasHeight}, {1, 1}};
  const auto* rect = node.Get<RectTransform>();
  if (!rect) return parent;
  Frame frame;
  frame.scale = parent.scale * rect->localScale;
  const Vec2 anchorPoint = parent.min + rect->anchor * parent.size;
  const Vec2 pivotPoint = anchorPoint + rect->localPosition * parent.scale;
  const Vec2 scaledSize = rect->size * frame.scale;
  const Vec2 corner = pivotPoint - rect->pivot * scaledSize;
  // A negative scale mirrors the element; its rectangle is the same area.
  frame.min = {std::min(corner.x, corner.x + scaledSize.x), std::min(corner.y, corner.y + scaledSize.y)};
  frame.size = {std::fabs(scaledSize.x), std::fabs(scaledSize.y)};
  return frame;
}

}  // namespace

RectTransform& RectTransform::Of(Node& node) {
  if (auto* rect = node.Get<RectTransform>()) return *rect;
  return node.Add<RectTransform>();
}

CanvasRect RectTransform::CanvasRectOf(const Node& node) {
  const Frame frame = FrameOf(node);
  return {frame.min.x, kCanvasHeight - (frame.min.y + frame.size.y), frame.size.x, frame.size.y};
}

Vec2 RectTransform::CanvasScaleOf(const Node& node) { return FrameOf(node).scale; }

}  // namespace dp
