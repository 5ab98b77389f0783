#pragma once

#include "services/engine/node.h"

namespace dp {

class DialogController;

// Builds the first-use tutorial "TutorialFirst" under root, hidden: six
// balloons over the board (groups "Group2" and "Group1", three "Balao" each)
// and one for edit mode ("Group3"), linked as the dialogs' tutorGroups and
// tutorBalloons. A balloon takes a tap to go on; the
// balloons lie between the pads' centres and the buttons, so the board stays
// playable while they show. Returns the overlay. Main thread only.
Node& BuildTutorialOverlay(Node& root, DialogController& dialogs);

}  // namespace dp
