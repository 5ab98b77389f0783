#pragma once

#include "services/engine/node.h"

namespace dp {

class DialogController;
class BoardPlayback;
class KitController;
class PlayDialogController;

// Builds the play dialog "PlayDialog" under root: the tab strip "TAB left"
// with "Songs", "Recorded" and "Midi", and one tab each under the panel:
// "TabSongs" (the built-in and imported songs, with "btnOpenSongLocal" to
// import an MP3), "TabRecord" (the saved recordings, with their loading
// overlay) and "TabMidi" (the MIDI packs beside the songs of the chosen
// pack). The dialog controller opens and closes it. Main thread only.
PlayDialogController& BuildPlayDialog(Node& root, DialogController& dialogs, BoardPlayback& board, KitController& kits);

}  // namespace dp
