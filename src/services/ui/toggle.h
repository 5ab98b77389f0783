#pragma once

#include <string>

#include "services/engine/cloneable_component.h"
#include "services/engine/node.h"
#include "services/ui/event.h"
#include "services/ui/pointer_target.h"

namespace dp {

// An on/off switch. A click flips it; onValueChanged runs with the new state
// whenever the state changes, except through SetIsOnWithoutNotify. The
// checkmark, a node inside the toggle, is shown exactly while it is on.
// Main thread only.
class Toggle : public CloneableComponent<Toggle, PointerTarget> {
 public:
  Toggle() { usesTintTransition = true; }

  bool IsOn() const { return isOn_; }
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);
  // checkmark must be this toggle's node or below it; kept as a path, so a
  // copy of the toggle drives its own checkmark.
  void SetCheckmark(Node& checkmark);

  Event<bool> onValueChanged;

  void OnPointerClick(const PointerEvent&) override { SetIsOn(!isOn_); }

 private:
  void ShowCheckmark();
  bool isOn_ = false;
  bool hasCheckmark_ = false;
  std::string checkmarkPath_;
};

}  // namespace dp
