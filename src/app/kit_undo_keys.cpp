#include "app/kit_undo_keys.h"

#include "editing/kit_undo_controller.h"

namespace dp {

void KitUndoKeys::OnEnable() {
  if (listener_ != 0) return;
  // Undo works over the pad edit dialog too, which has its own UNDO; a text
  // field keeps its keys.
  listener_ =
      KeyInput::Instance().OnKeyDown([this](const std::string& key) { OnKeyDown(key); }, KeyInput::Reach::OverDialogs);
}

void KitUndoKeys::RemoveListener() {
  if (listener_ != 0) KeyInput::Instance().RemoveListener(listener_);
  listener_ = 0;
}

void KitUndoKeys::OnKeyDown(const std::string& key) {
  const KeyInput& keys = KeyInput::Instance();
  const bool isCtrl = keys.IsDown("Left Ctrl") || keys.IsDown("Right Ctrl");
  const bool isShift = keys.IsDown("Left Shift") || keys.IsDown("Right Shift");
  // Ctrl+Alt chords belong to the window manager.
  const bool isAlt = keys.IsDown("Left Alt") || keys.IsDown("Right Alt");
  KitUndoController* controller = undo.Get();
  if (!controller || !isCtrl || isAlt) return;
  if (key == "z" && !isShift) {
    controller->Undo();
  } else if ((key == "z" && isShift) || key == "y") {
    controller->Redo();
  }
}

}  // namespace dp
