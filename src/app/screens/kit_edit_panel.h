#pragma once

#include "services/engine/node.h"

namespace dp {

class DialogController;
class BoardEditMode;
class BoardPads;
class KitInfoPanel;
class KitController;
class PanelEditKitController;

// Builds the kit edit panel "PanelEditKit" under root, hidden: it lies over
// the top bar while the board is in edit mode and says so, with the kit's
// icon (a click picks a new one), its name field, its eight pad skins, the
// number and touch-light boxes and DONE. Main thread only.
PanelEditKitController& BuildKitEditPanel(Node& root, BoardPads& pads, BoardEditMode& editMode, KitInfoPanel& kitInfo,
                                          KitController& kits, DialogController& dialogs);

}  // namespace dp
