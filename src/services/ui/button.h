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
  // The button Enter presses: the confirming button of a popup, pressed by
  // the window's Enter key while a press at its centre would reach it.
  bool confirmsOnEnter = false;

  // A click from code (automation, keyboard): runs onClick when interactable and live.
  void Click();
  void OnPointerClick(const PointerEvent&) override { onClick.Invoke(); }
};

}  // namespace dp
