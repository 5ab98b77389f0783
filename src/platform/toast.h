#pragma once

#include <string>

namespace dp {

// The one way the system shows a toast: through the ads component, which owns
// toasts on the device (ApiAds::ShowToast). A toast the Java side fails to
// show is logged as a warning and the caller goes on. Main thread only.
class Toast {
 public:
  // The text of term in the current language.
  static void Show(const std::string& term);
  // A text as it stands: already localized, or with a name put after it.
  static void ShowText(const std::string& text);
};

}  // namespace dp
