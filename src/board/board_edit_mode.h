#pragma once

#include "board/board_links.h"
#include "services/engine/tracked.h"
#include "services/engine/weak_handle.h"

namespace dp {

class BoardPads;
class BoardPlayback;
class DrumItem;
class KitInfoPanel;
class TouchRipple;

// Edit mode of the board: while it is on, a touch selects its pad for the pad
// edit dialog instead of playing it. It is refused while a take records or a
// song plays, and it stops whatever plays when it starts. The editors read the
// pad being edited from here. Main thread only.
class BoardEditMode : public Tracked {
 public:
  BoardEditMode(const BoardLinks& links, BoardPads& pads, BoardPlayback& playback, KitInfoPanel& kitInfo,
                TouchRipple& ripple)
      : links_(links), pads_(pads), playback_(playback), kitInfo_(kitInfo), ripple_(ripple) {}
  BoardEditMode(const BoardEditMode&) = delete;
  BoardEditMode& operator=(const BoardEditMode&) = delete;

  // --- state
  bool isEdit = false;
  WeakHandle<DrumItem> drumEdit;

  void OnClickEdit();
  void FinishEdit();
  // A touch of a pad while editing selects it for the pad edit dialog.
  void OnDrumItemEdit();
  // Shows "Finish Editing" and answers true while editing: the play and
  // record buttons wait for the end of the edit.
  bool RefuseWhileEditing() const;

 private:
  const BoardLinks& links_;
  BoardPads& pads_;
  BoardPlayback& playback_;
  KitInfoPanel& kitInfo_;
  TouchRipple& ripple_;
};

}  // namespace dp
