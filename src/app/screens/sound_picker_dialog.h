#pragma once

#include "services/engine/node.h"

namespace dp {

class ChangeSoundDialogController;
class DialogController;
class BoardEditMode;
class LogicDrumAudio;
class KitController;
class PadSoundReplacer;

// Builds the sound picker "SoundPickerDialog" under root, over the pad edit
// dialog: the tabs "TogglePack" and "ToggleKit", the lists "ScrollPack" and
// "ScrollKit" on the left (items named by pack or kit id) and "ScrollSounds"
// on the right, whose items are named by file and carry "Use" and "Play".
// The dialog controller opens and closes it. Main thread only.
ChangeSoundDialogController& BuildSoundPickerDialog(Node& root, BoardEditMode& editMode, LogicDrumAudio& audio,
                                                    KitController& catalogue, DialogController& dialogs,
                                                    PadSoundReplacer& replacer);

}  // namespace dp
