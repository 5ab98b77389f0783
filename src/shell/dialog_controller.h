#pragma once

// Keeps only what the board needs from the dialog controller until the full controller exists.

#include <string>
#include <vector>

#include "services/engine/component.h"

namespace dp {

// The one place through which the dialogs of the board screen open and
// close. Main thread only.
class DialogController : public Component {
 public:
  void CloseAllDialog();
  void ShowEditItemController(bool show);
  void ShowPlayDialog(bool show);
  void OnClickTutorialFirst();

  // What was asked, in order ("CloseAllDialog", "ShowPlayDialog true", ...).
  const std::vector<std::string>& Calls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }

 private:
  std::vector<std::string> calls_;
};

}  // namespace dp
