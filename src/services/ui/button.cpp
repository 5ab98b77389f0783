/*
 * Clicks from code must pass AcceptsPointer, whereas OnPointerClick invokes onClick directly.
 */
#include "services/ui/button.h"

namespace dp {

void Button::Click() {
  if (AcceptsPointer()) onClick.Invoke();
}

}  // namespace dp
