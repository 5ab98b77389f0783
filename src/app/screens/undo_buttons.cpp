/*
 * Adds a pair of buttons that call the undo controller, which must outlive them.
 */
#include "app/screens/undo_buttons.h"

#include "app/screens/dialog_layout.h"
#include "editing/kit_undo_controller.h"

namespace dp {

void AddUndoButtons(Node& parent, Vec2 undoAt, Vec2 redoAt, Vec2 size, KitUndoController& undo) {
  Button& undoButton = AddTextButton(parent, "btnUndo", undoAt, size, "UNDO", look::kBlue, 30);
  Button& redoButton = AddTextButton(parent, "btnRedo", redoAt, size, "REDO", look::kBlue, 30);
  undoButton.onClick.AddListener([&undo] { undo.Undo(); });
  redoButton.onClick.AddListener([&undo] { undo.Redo(); });
  // Appended, not assigned, so several pairs on different parents can be registered with one undo
  // controller.
  undo.undoButtons.emplace_back(&undoButton);
  undo.redoButtons.emplace_back(&redoButton);
}

}  // namespace dp
