/*
 * Scrolls by moving the content node: its localPosition.y is the scroll position, with no second
 * copy to keep in step. The setters all end in SetScrollPosition, which clamps the position and
 * runs onScrolled only if it really moved.
 */
#include "services/ui/scroll_list.h"

#include <algorithm>
#include <cmath>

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
  // With anchor and pivot both on the top edge, y = 0 lines up the two tops, and a positive y,
  // which points up, reveals lower rows.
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
  // Clamps again for the new height: in a viewport of 200, shrinking the content from 500 to 300
  // at position 250 moves it to 100.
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
  // std::clamp would let NaN through into the layout, so it becomes the top.
  if (std::isnan(position)) position = 0;
  auto& rect = RectTransform::Of(*content);
  const float before = rect.localPosition.y;
  rect.localPosition.y = std::clamp(position, 0.0f, MaxScroll());
  if (rect.localPosition.y != before) onScrolled.Invoke(rect.localPosition.y);
}

float ScrollList::NormalizedPosition() const {
  const float range = MaxScroll();
  // Content of 500 in a viewport of 200 has a range of 300, so position 75 gives 0.75.
  return range > 0 ? 1 - ScrollPosition() / range : 1;
}

void ScrollList::SetNormalizedPosition(float position) {
  SetScrollPosition((1 - std::clamp(position, 0.0f, 1.0f)) * MaxScroll());
}

float ScrollList::MaxScroll() const { return std::max(0.0f, ContentHeight() - ViewportHeight()); }

}  // namespace dp
