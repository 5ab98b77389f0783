#pragma once

#include <string>

#include "app/key_input.h"
#include "services/engine/component.h"
#include "services/engine/weak_handle.h"

namespace dp {

class KitUndoController;

// The keys of undo on the board screen: Ctrl+Z takes the kit's last change
// back, Ctrl+Shift+Z and Ctrl+Y make it again. The pad keys leave every Ctrl
// chord to it. Listens to KeyInput while enabled. Main thread only.
class KitUndoKeys : public Component {
 public:
  WeakHandle<KitUndoController> undo;

  void OnEnable() override;
  void OnDisable() override { RemoveListener(); }
  void OnDestroy() override { RemoveListener(); }

  void OnKeyDown(const std::string& key);

 private:
  void RemoveListener();

  KeyInput::ListenerId listener_ = 0;
};

}  // namespace dp
