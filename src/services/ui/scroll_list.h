#pragma once

#include <string>

#include "services/engine/cloneable_component.h"
#include "services/engine/node.h"
#include "services/ui/event.h"
#include "services/ui/pointer_target.h"

namespace dp {

// A vertical list: its node's rectangle is the viewport, and the content node
// inside it holds the rows, laid out by code from the content's top edge down
// (row i at y = -offset - height * i). The content is pinned to the top of the
// viewport and moves up by the scroll position. Dragging anywhere in the list
// or turning the wheel over it scrolls, within 0 (top) and ContentHeight minus
// the viewport's height. Rows outside the viewport are neither drawn nor hit.
// Main thread only.
class ScrollList : public CloneableComponent<ScrollList, PointerTarget> {
 public:
  // content must be inside the list; kept as a path, so a copy of the list
  // scrolls its own content.
  void SetContent(Node& content);
  Node* Content() const;

  float ContentHeight() const;
  void SetContentHeight(float height);
  float ViewportHeight() const;

  // Canvas units scrolled down from the top.
  float ScrollPosition() const;
  void SetScrollPosition(float position);
  void ScrollBy(float delta) { SetScrollPosition(ScrollPosition() + delta); }
  void ScrollToTop() { SetScrollPosition(0); }
  // 1 at the top, 0 at the bottom; 1 when everything fits.
  float NormalizedPosition() const;
  // How far the list scrolls at most: to the bottom of its last row.
  float MaxScroll() const;
  void SetNormalizedPosition(float position);

  Event<float> onScrolled;

  // Dragging the finger up shows what is further down.
  void OnPointerDrag(const PointerEvent& event) override { ScrollBy(-event.delta.y); }
  bool FollowsDrag() const override { return true; }

 private:
  std::string contentPath_;
  bool hasContent_ = false;
};

}  // namespace dp
