#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "services/engine/engine.h"
#include "services/engine/node.h"
#include "services/engine/weak_handle.h"
#include "services/ui/pointer_target.h"
#include "services/ui/scroll_list.h"
#include "services/ui/text_input.h"
#include "services/ui/vec2.h"

namespace dp {

// Turns presses and typed keys into UI events. Points are canvas points (y
// down from the top-left corner; the window maps its pixels onto the canvas).
// Every pointer is tracked on its own (the mouse is 0, fingers by their id),
// so several pads can be held at once.
//
// A press goes to the node HitTest finds; when that node has several pointer
// targets, each gets it. The press ends with OnPointerUp on the same targets
// wherever the pointer is then, and with OnPointerClick when it ends over the
// same node. A drag of more than kDragThreshold that starts inside a scroll
// list on an element that does not follow drags itself scrolls the list, and
// that element gets its OnPointerUp at once and no click.
//
// Main thread only.
class UiInput {
 public:
  using RootsSource = std::function<std::vector<Node*>()>;
  static constexpr float kDragThreshold = 12;

  // Roots in drawing order, the last on top.
  explicit UiInput(RootsSource roots);
  // The engine's screen with its persistent objects over it.
  explicit UiInput(Engine& engine);

  // The topmost node under point that takes presses: one with an interactable,
  // live pointer target, or an image that blocks the pointer. Later in tree
  // order is on top (children over their parent, later siblings over earlier
  // ones). Inactive nodes are skipped with their subtrees, and below a scroll
  // list only what lies inside its rectangle can be hit.
  static Node* HitTest(const std::vector<Node*>& roots, Vec2 point);
  Node* HitTest(Vec2 point) const { return HitTest(roots_(), point); }
  std::vector<Node*> Roots() const { return roots_(); }

  // pressure and arrivalNs go to the targets with the press (PointerEvent).
  void PointerDown(int pointerId, Vec2 point, float pressure = 0, std::optional<std::int64_t> arrivalNs = {});
  void PointerMove(int pointerId, Vec2 point);
  void PointerUp(int pointerId, Vec2 point);
  // The press ends without a click (the window lost the pointer).
  void PointerCancel(int pointerId);
  bool IsPressing(int pointerId) const { return presses_.contains(pointerId); }
  // A wheel turn over point scrolls the scroll list there; positive shows
  // what is further down.
  void Wheel(Vec2 point, float delta);

  // Keys for the focused text input.
  void TypeText(std::string_view utf8);
  void Backspace();
  void Enter();
  TextInput* FocusedInput() const { return focused_.Get(); }

 private:
  struct Press {
    WeakHandle<Node> node;
    std::vector<WeakHandle<PointerTarget>> targets;
    Vec2 pressPosition;
    Vec2 lastPosition;
    WeakHandle<ScrollList> scrolling;
  };
  void EndPress(int pointerId, Vec2 point, bool mayClick);
  void Unfocus();

  RootsSource roots_;
  std::map<int, Press> presses_;
  WeakHandle<TextInput> focused_;
};

}  // namespace dp
