#include "services/ui/long_press.h"

#include "services/engine/engine.h"
#include "services/engine/node.h"

namespace dp {

void LongPress::OnPointerDown(const PointerEvent&) {
  if (held_++ > 0) return;
  downAt_ = Engine::Current().Time();
  isFired_ = false;
}

void LongPress::OnPointerUp(const PointerEvent&) {
  if (held_ > 0) --held_;
}

void LongPress::Update() {
  if (held_ == 0) {
    // The click of the fired press has been given out (to nobody): the
    // elements take presses again.
    for (auto& handle : heldBack_)
      if (PointerTarget* target = handle.Get()) target->SetInteractable(true);
    heldBack_.clear();
    return;
  }
  if (isFired_ || Engine::Current().Time() - downAt_ < kHoldSeconds) return;
  isFired_ = true;
  for (Component* component : GetNode().Components()) {
    auto* target = dynamic_cast<PointerTarget*>(component);
    if (!target || target == this || !target->IsInteractable()) continue;
    target->SetInteractable(false);
    heldBack_.emplace_back(target);
  }
  onLongPress.Invoke();
}

}  // namespace dp
