#pragma once

#include "board/board_dialogs.h"
#include "board/board_edit_panel.h"
#include "board/board_kit.h"
#include "board/board_music.h"
#include "board/strike_recorder.h"
#include "services/engine/weak_handle.h"

namespace dp {

class LogicDrumAudio;

// The board's peers, set by the screen that builds the board. The sound
// player is the board's own; the others sit above the board and are reached
// only through the small interfaces declared beside this. Main thread only.
struct BoardLinks {
  WeakHandle<LogicDrumAudio> logicDrumAudio;
  WeakHandle<BoardKit> kitController;
  WeakHandle<StrikeRecorder> recordController;
  WeakHandle<BoardMusic> midiPlayerController;
  WeakHandle<BoardEditPanel> panelEditKitController;
  WeakHandle<BoardDialogs> dialogController;
};

}  // namespace dp
