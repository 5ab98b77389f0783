#pragma once

#include "services/engine/cloneable_component.h"
#include "services/ui/event.h"
#include "services/ui/pointer_target.h"

namespace dp {

// A plain touch area with listeners for the start and the end of a press (a
// pad plays on touch-down and stops a held sound on touch-up). Each finger
// presses on its own, so two fingers on one area give two downs and two ups.
// Main thread only.
class PointerEvents : public CloneableComponent<PointerEvents, PointerTarget> {
 public:
  Event<const PointerEvent&> onPointerDown;
  Event<const PointerEvent&> onPointerUp;
  Event<const PointerEvent&> onClick;

  void OnPointerDown(const PointerEvent& event) override { onPointerDown.Invoke(event); }
  void OnPointerUp(const PointerEvent& event) override { onPointerUp.Invoke(event); }
  void OnPointerClick(const PointerEvent& event) override { onClick.Invoke(event); }
};

}  // namespace dp
