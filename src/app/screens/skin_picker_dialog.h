#pragma once

#include "services/engine/node.h"

namespace dp {

class ChangePadsSkinController;
class DialogController;
class BoardEditMode;
class BoardPads;
class KitController;
class PanelEditKitController;

// Builds the skin picker "SkinPickerDialog" under root: the eight skins of
// the kit in use in "PadsImage" ("Skin1" … "Skin8"; a tap picks a PNG for
// that skin) and the restore button "btnDefault". The dialog controller opens
// and closes it, always for the kit in use. Main thread only.
ChangePadsSkinController& BuildSkinPickerDialog(Node& root, BoardPads& pads, BoardEditMode& editMode,
                                                KitController& kits, PanelEditKitController& kitPanel,
                                                DialogController& dialogs);

}  // namespace dp
