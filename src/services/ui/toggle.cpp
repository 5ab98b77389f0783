/*
 * Keeps the on/off flag and the checkmark node in step: both setters store the flag and then show
 * or hide the checkmark.
 */
#include "services/ui/toggle.h"

#include "services/log/log.h"

namespace dp {

void Toggle::SetIsOn(bool on) {
  // A handler that sets the same state again stops here instead of looping.
  if (on == isOn_) return;
  SetIsOnWithoutNotify(on);
  onValueChanged.Invoke(on);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
  isOn_ = on;
  ShowCheckmark();
}

void Toggle::SetCheckmark(Node& checkmark) {
  if (&checkmark != &GetNode() && !checkmark.IsDescendantOf(GetNode())) {
    Log::Error("Checkmark '" + checkmark.FullPath() + "' is not inside toggle '" + GetNode().FullPath() + "'");
    return;
  }
  checkmarkPath_ = checkmark.PathFrom(GetNode());
  hasCheckmark_ = true;
  ShowCheckmark();
}

void Toggle::ShowCheckmark() {
  if (!hasCheckmark_) return;
  if (Node* checkmark = GetNode().Find(checkmarkPath_)) checkmark->SetActive(isOn_);
}

}  // namespace dp
