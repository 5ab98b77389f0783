#pragma once

#include "services/engine/node.h"

namespace dp {

class DialogController;
class DialogEditItemController;
class BoardEditMode;
class BoardPads;
class LogicDrumAudio;
class KitController;
class KitUndoController;
class PadSoundReplacer;

// Builds the pad edit dialog "PadEditDialog" under root: the pad's title,
// the volume slider "SliderVolume", the label field "InputLabel", the loop
// button "btnLoopSound", the buttons "btnPlayPad", "btnLoadFromFolder" and
// "btnChangeSound", and on the right "PanelRight" with the chosen skin
// "ImageSkin" and the eight skins of "PadsImage" ("Skin1" … "Skin8"), LEARN
// "btnLearn" with the pad's MIDI notes "lblMidiNotes", and "btnUndo" /
// "btnRedo" of undo. The dialog controller opens and closes it. Main thread only.
DialogEditItemController& BuildPadEditDialog(Node& root, BoardPads& pads, BoardEditMode& editMode,
                                             LogicDrumAudio& audio, KitController& kits, DialogController& dialogs,
                                             PadSoundReplacer& replacer, KitUndoController& undo);

}  // namespace dp
