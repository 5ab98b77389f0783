#pragma once

#include "services/engine/node.h"

namespace dp {

// Builds the board screen "DrumPads" under root: the two pad groups with their
// fifteen-slot layout, the group, play, stop, record and edit buttons, the kit
// info panel, the keyboard map with its help overlay, and the controllers of
// the screen (catalogue, board, sound player, recorder, media player, dialogs)
// linked to each other. Main thread only.
void BuildBoardScreen(Node& root);

}  // namespace dp
