#pragma once

#include "services/engine/node.h"
#include "services/ui/vec2.h"

namespace dp {

class KitUndoController;

// UNDO and REDO ("btnUndo", "btnRedo") at undoAt and redoAt on parent, each
// of size, bound to undo. Main thread only.
void AddUndoButtons(Node& parent, Vec2 undoAt, Vec2 redoAt, Vec2 size, KitUndoController& undo);

}  // namespace dp
