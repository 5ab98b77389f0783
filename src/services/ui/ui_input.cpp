/*
 * Routes presses, wheel turns and typed keys to the components of the node tree. PointerDown
 * records a press in presses_ under its pointer id, PointerMove updates it or hands it to a scroll
 * list, and PointerUp and PointerCancel both finish it through EndPress; moves and ends of an id
 * without a press are ignored. Handlers may destroy nodes or change presses_, so targets are held
 * by weak handles, and the list of them is copied or moved out of the map before they are called.
 */
#include "services/ui/ui_input.h"

#include <cmath>
#include <utility>

#include "services/ui/image_view.h"
#include "services/ui/rect_transform.h"

namespace dp {
namespace {

std::vector<PointerTarget*> AcceptingTargets(const Node& node) {
  std::vector<PointerTarget*> targets;
  for (Component* component : node.Components()) {
    auto* target = dynamic_cast<PointerTarget*>(component);
    if (target && target->AcceptsPointer()) targets.push_back(target);
  }
  return targets;
}

bool TakesPointer(const Node& node) {
  if (!AcceptingTargets(node).empty()) return true;
  const auto* image = node.Get<ImageView>();
  return image && image->blocksPointer && image->IsEnabled();
}

// Walks depth first and overwrites topmost at each match, so the last match in tree order wins. A
// node that misses the point still has its children searched, since they may reach outside it; a
// ScrollList cuts its subtree off there.
void HitTestBelow(Node& node, Vec2 point, Node*& topmost) {
  if (!node.IsActiveSelf()) return;
  const bool inside = RectTransform::CanvasRectOf(node).Contains(point);
  if (inside && TakesPointer(node)) topmost = &node;
  if (!inside && node.Get<ScrollList>()) return;
  for (std::size_t i = 0; i < node.ChildCount(); ++i) HitTestBelow(node.Child(i), point, topmost);
}

// The search starts at node itself, and a list that does not accept the pointer is passed over for
// one further out.
ScrollList* ScrollListAround(Node* node) {
  for (; node; node = node->Parent()) {
    auto* list = node->Get<ScrollList>();
    if (list && list->AcceptsPointer()) return list;
  }
  return nullptr;
}

float Distance(Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

UiInput::UiInput(RootsSource roots) : roots_(std::move(roots)) {}

UiInput::UiInput(Engine& engine) : roots_([&engine] { return engine.Roots(); }) {}

Node* UiInput::HitTest(const std::vector<Node*>& roots, Vec2 point) {
  Node* topmost = nullptr;
  for (Node* root : roots) {
    if (root) HitTestBelow(*root, point, topmost);
  }
  return topmost;
}

void UiInput::PointerDown(int pointerId, Vec2 point, float pressure, std::optional<std::int64_t> arrivalNs) {
  // A second press with an id still held ends the first without a click, which keeps pressCount_
  // balanced.
  if (presses_.contains(pointerId)) PointerCancel(pointerId);
  Node* hit = HitTest(point);
  auto* input = hit ? hit->Get<TextInput>() : nullptr;
  // A press on anything but the focused input, empty space included, ends the edit before the
  // press handlers run.
  if (focused_.Get() && focused_.Get() != input) Unfocus();

  Press press{hit, {}, point, point, {}};
  const PointerEvent event{pointerId, point, point, {0, 0}, pressure, arrivalNs};
  std::vector<PointerTarget*> targets = hit ? AcceptingTargets(*hit) : std::vector<PointerTarget*>{};
  for (PointerTarget* target : targets) {
    press.targets.emplace_back(target);
    // Matched by one decrement per live target, in EndPress or where PointerMove gives the drag to
    // a list.
    target->pressCount_ += 1;
  }
  presses_[pointerId] = std::move(press);
  // Handlers may destroy anything, this node included; go through handles.
  auto handles = presses_[pointerId].targets;
  for (auto& handle : handles) {
    if (PointerTarget* target = handle.Get()) target->OnPointerDown(event);
  }
}

void UiInput::PointerMove(int pointerId, Vec2 point) {
  auto found = presses_.find(pointerId);
  if (found == presses_.end()) return;
  Press& press = found->second;
  // Built before lastPosition is overwritten, as the delta is the way since the previous move.
  PointerEvent event{pointerId, point, press.pressPosition, point - press.lastPosition};
  press.lastPosition = point;

  if (ScrollList* list = press.scrolling.Get()) {
    list->OnPointerDrag(event);
    return;
  }
  bool followsDrag = false;
  for (auto& handle : press.targets) {
    if (PointerTarget* target = handle.Get()) followsDrag = followsDrag || target->FollowsDrag();
  }
  // Measured from the press point, so small moves add up: three moves of 5 the same way make 15,
  // past the threshold of 12.
  if (!followsDrag && Distance(point, press.pressPosition) > kDragThreshold) {
    if (ScrollList* list = ScrollListAround(press.node.Get())) {
      // The drag belongs to the list from here on; what was pressed lets go.
      auto released = std::exchange(press.targets, {});
      // With targets emptied, EndPress finds nothing to click even if the list is gone by then.
      press.scrolling = list;
      const WeakHandle<ScrollList> listHandle(list);
      for (auto& handle : released) {
        if (PointerTarget* target = handle.Get()) {
          target->pressCount_ -= 1;
          target->OnPointerUp(event);
        }
      }
      if (ScrollList* still = listHandle.Get()) {
        // The first drag carries the whole way from the press point, so the distance covered below
        // the threshold is not lost.
        still->OnPointerDrag({pointerId, point, event.pressPosition, point - event.pressPosition});
      }
      return;
    }
  }
  auto handles = press.targets;
  for (auto& handle : handles) {
    if (PointerTarget* target = handle.Get()) target->OnPointerDrag(event);
  }
}

void UiInput::PointerUp(int pointerId, Vec2 point) { EndPress(pointerId, point, true); }

void UiInput::PointerCancel(int pointerId) {
  auto found = presses_.find(pointerId);
  if (found == presses_.end()) return;
  EndPress(pointerId, found->second.lastPosition, false);
}

void UiInput::Wheel(Vec2 point, float delta) {
  if (ScrollList* list = ScrollListAround(HitTest(point))) list->ScrollBy(delta);
}

void UiInput::TypeText(std::string_view utf8) {
  if (TextInput* input = focused_.Get(); input && input->AcceptsPointer()) input->Type(utf8);
}

void UiInput::Backspace() {
  if (TextInput* input = focused_.Get(); input && input->AcceptsPointer()) input->Backspace();
}

void UiInput::Enter() { Unfocus(); }

void UiInput::EndPress(int pointerId, Vec2 point, bool mayClick) {
  auto found = presses_.find(pointerId);
  if (found == presses_.end()) return;
  // Taken out of the map before the handlers run, so that one of them can start a new press with
  // this id.
  Press press = std::move(found->second);
  presses_.erase(found);
  const PointerEvent event{pointerId, point, press.pressPosition, point - press.lastPosition};
  if (press.scrolling) {
    press.scrolling->OnPointerUp(event);
    return;
  }
  for (auto& handle : press.targets) {
    if (PointerTarget* target = handle.Get()) {
      target->pressCount_ -= 1;
      target->OnPointerUp(event);
    }
  }
  // Hit-tested after the OnPointerUp calls, which may have changed the tree. The check of
  // press.node keeps a press on nothing from matching a release over nothing.
  if (!mayClick || !press.node || HitTest(point) != press.node.Get()) return;
  for (auto& handle : press.targets) {
    PointerTarget* target = handle.Get();
    if (!target || !target->AcceptsPointer()) continue;
    target->OnPointerClick(event);
    // Asked of the handle again, because the click may have destroyed the input.
    if (auto* input = dynamic_cast<TextInput*>(handle.Get())) {
      focused_ = input;
      input->BeginEdit();
    }
  }
}

void UiInput::Unfocus() {
  TextInput* input = focused_.Get();
  // Cleared before EndEdit, so code it runs sees no focused input.
  focused_.Reset();
  if (input) input->EndEdit();
}

}  // namespace dp
