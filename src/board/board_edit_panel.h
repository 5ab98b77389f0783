#pragma once

namespace dp {

// The kit edit panel that edit mode opens over the board. The panel sits
// above the board and implements this; the screen links the two.
// Main thread only.
class BoardEditPanel {
 public:
  // Shows the panel for the kit in use.
  virtual void ShowKitInUse() = 0;

 protected:
  ~BoardEditPanel() = default;
};

}  // namespace dp
