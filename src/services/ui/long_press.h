#pragma once

#include <vector>

#include "services/engine/cloneable_component.h"
#include "services/engine/weak_handle.h"
#include "services/ui/event.h"
#include "services/ui/pointer_target.h"

namespace dp {

// A press held on its node for kHoldSeconds runs onLongPress once, while the
// finger is still down. The press then belongs to the long press: the other
// elements of the node (a toggle, a button) get no click from it when it
// ends. Main thread only.
class LongPress : public CloneableComponent<LongPress, PointerTarget> {
 public:
  static constexpr double kHoldSeconds = 0.5;

  Event<> onLongPress;

  void OnPointerDown(const PointerEvent&) override;
  void OnPointerUp(const PointerEvent&) override;
  void Update() override;

 private:
  double downAt_ = 0;
  int held_ = 0;
  bool isFired_ = false;
  // The node's elements held back from the click of a press that fired.
  std::vector<WeakHandle<PointerTarget>> heldBack_;
};

}  // namespace dp
