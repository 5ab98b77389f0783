#pragma once

#include <array>

#include "app/midi_pads.h"
#include "board/drum_item.h"
#include "board/drum_manager.h"
#include "services/engine/component.h"
#include "services/engine/weak_handle.h"

namespace dp {

// MIDI as a third way to touch the board, beside fingers and keys: a note-on is
// a touch of its pad in every respect (it sounds, lights, is recorded, starts
// the ripple, selects the pad in edit mode), its note-off the finger leaving.
// Both groups play, whichever is shown. The note's velocity / 127 is the
// strike's strength (it scales the pad gain), and the note's arrival its time. Lives on
// the board screen's board node and listens to MidiPads while enabled. Main
// thread only.
class BoardMidi : public Component {
 public:
  WeakHandle<DrumManager> board;

  void OnEnable() override;
  void OnDisable() override { RemoveListener(); }
  void OnDestroy() override { RemoveListener(); }

  void OnTouch(const MidiPadTouch& touch);

 private:
  void RemoveListener();
  DrumItem* FindPad(const std::string& padId) const;

  MidiPads::ListenerId listener_ = 0;
  // The pad each held note touched: its note-off lets go of that pad, also
  // after the kit or the map changed under it.
  std::array<WeakHandle<DrumItem>, 128> held_;
};

}  // namespace dp
