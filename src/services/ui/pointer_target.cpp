#include "services/ui/pointer_target.h"

namespace dp {

// pressCount_ is left out, so a copy made while the original is held down starts unpressed.
PointerTarget::PointerTarget(const PointerTarget& other)
    : Component(other),
      usesTintTransition(other.usesTintTransition),
      pressedTint(other.pressedTint),
      disabledTint(other.disabledTint),
      isInteractable_(other.isInteractable_) {}

Color PointerTarget::TransitionTint() const {
  if (!usesTintTransition) return {1, 1, 1, 1};
  // Tested before the press, so an element disabled while held shows disabledTint.
  if (!isInteractable_) return disabledTint;
  if (pressCount_ > 0) return pressedTint;
  return {1, 1, 1, 1};
}

}  // namespace dp
