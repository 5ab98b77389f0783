#pragma once

namespace dp {

// The dialogs of the board screen as the board opens and closes them. The
// dialog controller sits above the board and implements this; the screen
// links the two. Main thread only.
class BoardDialogs {
 public:
  virtual void CloseAllDialog() = 0;
  virtual void ShowPlayDialog(bool show) = 0;
  virtual void ShowEditItemController(bool show) = 0;
  // Edit mode walks the first-use tutorial one step on.
  virtual void OnClickTutorialFirst() = 0;

 protected:
  ~BoardDialogs() = default;
};

}  // namespace dp
