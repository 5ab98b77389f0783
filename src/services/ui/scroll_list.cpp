/*
 * Scrolls by moving one content node, whose localPosition.y is itself the scroll position. The
 * methods that scroll or resize end in SetScrollPosition, which clamps the value to 0..MaxScroll
 * and runs onScrolled only if it moved. The content is looked up by its path on each call; while
 * there is none, the setters do nothing.
 */
#include "services/ui/scroll_list.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "services/log/log.h"
#include "services/ui/rect_transform.h"

namespace dp {

void ScrollList::SetContent(Node& content) {
  if (!content.IsDescendantOf(GetNode())) {
    Log::Error("Content '" + content.FullPath() + "' is not inside scroll list '" + GetNode().FullPath() + "'");
    return;
  }
  contentPath_ = content.PathFrom(GetNode());
  hasContent_ = true;
  auto& rect = RectTransform::Of(content);
  // With anchor and pivot both at the top edge, localPosition.y is how far the content has moved
  // up, 0 being unscrolled.
  rect.anchor.y = 1;
  rect.pivot.y = 1;
  SetScrollPosition(rect.localPosition.y);
}

Node* ScrollList::Content() const { return hasContent_ ? GetNode().Find(contentPath_) : nullptr; }

float ScrollList::ContentHeight() const {
  Node* content = Content();
  return content ? RectTransform::Of(*content).size.y : 0;
}

void ScrollList::SetContentHeight(float height) {
  Node* content = Content();
  if (!content) return;
  RectTransform::Of(*content).size.y = std::max(0.0f, height);
  // A shorter content can leave the old position past the new end, so it is clamped again.
  SetScrollPosition(ScrollPosition());
}

float ScrollList::ViewportHeight() const { return RectTransform::Of(GetNode()).size.y; }

float ScrollList::ScrollPosition() const {
  Node* content = Content();
  return content ? RectTransform::Of(*content).localPosition.y : 0;
}

void ScrollList::SetScrollPosition(float position) {
  Node* content = Content();
  if (!content) return;
  // std::clamp would let NaN through, since its comparisons are all false.
  if (std::isnan(position)) position = 0;
  auto& rect = RectTransform::Of(*content);
  const float before = rect.localPosition.y;
  rect.localPosition.y = std::clamp(position, 0.0f, MaxScroll());
  if (rect.localPosition.y != before) onScrolled.Invoke(rect.localPosition.y);
}

float ScrollList::NormalizedPosition() const {
  const float range = MaxScroll();
  return range > 0 ? 1 - ScrollPosition() / range : 1;
}

void ScrollList::SetNormalizedPosition(float position) {
  SetScrollPosition((1 - std::clamp(position, 0.0f, 1.0f)) * MaxScroll());
}

float ScrollList::MaxScroll() const {
  float height = ContentHeight();
  // A content height reckoned generously (a step per row taller than the
  // rows are) would scroll past the last row into nothing: the list stops
  // with its last row at the bottom, as far below it as the first is below
  // the top.
  if (Node* content = Content(); content != nullptr && content->ChildCount() > 0) {
    const CanvasRect area = RectTransform::CanvasRectOf(*content);
    float first = std::numeric_limits<float>::max();
    float last = std::numeric_limits<float>::lowest();
    for (std::size_t i = 0; i < content->ChildCount(); ++i) {
      const Node& row = content->Child(i);
      // Hidden rows don't count; if none is shown, last stays below first and the set height is
      // used.
      if (!row.IsActiveSelf()) continue;
      const CanvasRect box = RectTransform::CanvasRectOf(row);
      first = std::min(first, box.y);
      last = std::max(last, box.y + box.height);
    }
    if (last > first) {
      // At scale 1, with the content's top at 100, rows from 110 to 900 and a set height of 1000,
      // margin is 10 and height becomes 810; a viewport of 500 then scrolls 310.
      const float margin = std::max(0.0f, first - area.y);
      height = std::min(height, last - area.y + margin);
    }
  }
  return std::max(0.0f, height - ViewportHeight());
}

}  // namespace dp
