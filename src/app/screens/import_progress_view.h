#pragma once

#include "services/engine/node.h"

namespace dp {

class KitController;
class PadSoundReplacer;

// The panel of a long import or a long pad sound conversion over the whole
// board: a dimmed backdrop that takes every press, the bar with its
// percentage and a CANCEL button, run by an ImportProgressPanel on
// controllers. Main thread only.
void BuildImportProgressView(Node& root, Node& controllers, KitController& kits, PadSoundReplacer& sounds);

}  // namespace dp
