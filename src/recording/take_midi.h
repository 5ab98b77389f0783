#pragma once

// A take as a Standard MIDI File: each pad touch a drum note on channel 10
// at its time, the take's tempo as the file's tempo. A pad plays the first
// note the controller map gives it, so the file plays the same pads when it
// comes back through the map; a pad the map does not name gets the next
// note from 35 up that the map leaves free. Group switches and stops are no
// notes. A note's velocity is its strike's strength, as a note's velocity
// is a strike's strength when a controller plays the board.
// Plain data: any thread.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "board/records.h"
#include "services/midi/midi_note_map.h"

namespace dp {

class TakeMidi {
 public:
  static constexpr int kFirstFreeNote = 35;
  // 1 … 127 for a strength of 0 … 1; a note of velocity 0 would be no note.
  static int Velocity(float strength);

  // The note of each pad the take touches; map may be null (no map read).
  static std::map<std::string, int> PadNotes(const Records& take, const MidiNoteMap* map);
  static std::vector<std::uint8_t> ToFile(const Records& take, const MidiNoteMap* map);
};

}  // namespace dp
