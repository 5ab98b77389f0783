#pragma once

#include "services/engine/component.h"
#include "services/image/color.h"
#include "services/ui/pointer_event.h"

namespace dp {

// The base of every element that takes presses: buttons, toggles, sliders,
// scroll lists, text inputs and plain touch areas. UiInput gives a press to
// the topmost element under the pointer that is interactable and live, and
// calls these hooks:
//   OnPointerDown   the press starts on this element
//   OnPointerDrag   the pointer moves while pressed
//   OnPointerUp     the press ends, wherever the pointer is
//   OnPointerClick  after OnPointerUp, when the press ends over this element
// Main thread only.
class PointerTarget : public Component {
 public:
  PointerTarget() = default;
  PointerTarget(const PointerTarget& other);

  bool IsInteractable() const { return isInteractable_; }
  void SetInteractable(bool interactable) { isInteractable_ = interactable; }
  bool AcceptsPointer() const { return isInteractable_ && IsLive(); }
  bool IsPressed() const { return pressCount_ > 0; }

  // What the window multiplies into the element's image: pressedTint while
  // pressed, disabledTint while not interactable, white otherwise. Only when
  // usesTintTransition is set (buttons and toggles set it).
  Color TransitionTint() const;
  bool usesTintTransition = false;
  Color pressedTint{0.78f, 0.78f, 0.78f, 1};
  Color disabledTint{0.78f, 0.78f, 0.78f, 0.5f};

  virtual void OnPointerDown(const PointerEvent&) {}
  virtual void OnPointerDrag(const PointerEvent&) {}
  virtual void OnPointerUp(const PointerEvent&) {}
  virtual void OnPointerClick(const PointerEvent&) {}
  // Elements that follow the pointer themselves (sliders, scroll lists); a
  // drag that starts on any other element inside a scroll list scrolls the
  // list instead, and that element gets no click.
  virtual bool FollowsDrag() const { return false; }

 private:
  friend class UiInput;
  bool isInteractable_ = true;
  int pressCount_ = 0;
};

}  // namespace dp
