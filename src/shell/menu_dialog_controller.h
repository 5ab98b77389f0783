#pragma once

#include "services/engine/component.h"
#include "services/engine/weak_handle.h"
#include "services/ui/text_label.h"

namespace dp {

// The menu of the board screen: a panel of buttons bound on the screen that
// shows the app's version. It counts as closed from the moment it starts to
// close, so the back key can open it again during its closing animation. Sits
// on the panel's node with the panel's animator ("Open", "Close").
// Main thread only.
class MenuDialogController : public Component {
 public:
  WeakHandle<TextLabel> txtVersion;
  bool isShow = false;

  MenuDialogController();

  // The first time the menu is shown: "Version " + the app's version. Start
  // runs a frame after Open, so the open state is Open's to set.
  void Start() override;
  void Open();
  void Close();
  // The end of the closing animation.
  void OnCloseComplete();
};

}  // namespace dp
