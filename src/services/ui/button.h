#pragma once

#include "services/engine/cloneable_component.h"
#include "services/ui/event.h"
#include "services/ui/pointer_target.h"

namespace dp {

// A clickable element: onClick runs when a press that began on it ends on it
// while it is interactable. Main thread only.
class Button : public CloneableComponent<Button, PointerTarget> {
 public:
  Button() { usesTintTransition = true; }

  Event<> onClick;

  // A click from code (automation, keyboard): runs onClick when interactable and live.
  void Click();
  void OnPointerClick(const PointerEvent&) override { onClick.Invoke(); }
};

}  // namespace dp
