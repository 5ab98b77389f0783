#pragma once

// Keeps only what the board needs from the kit edit panel until the full controller exists.

#include <string>
#include <vector>

#include "services/engine/component.h"

namespace dp {

class ItemKit;

// The panel that edits the kit in use while the board is in edit mode.
// Main thread only.
class PanelEditKitController : public Component {
 public:
  // Opens the panel for kit (nullptr: nothing to edit, nothing opens).
  void Show(ItemKit* kit);

  bool isShow = false;
  // The ids of the kits it was opened for, in order.
  const std::vector<std::string>& ShownKits() const { return shownKits_; }

 private:
  std::vector<std::string> shownKits_;
};

}  // namespace dp
