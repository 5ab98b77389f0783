#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace dp {

// One drum strike of a Standard MIDI File: when, which note, how hard.
struct MidiStrike {
  double seconds = 0;
  int note = 36;
  int velocity = 127;
};

// Writes drum strikes as a Standard MIDI File of type 0: one track on
// channel 10 (the drum channel of General MIDI), the tempo as its tempo
// event, a note-on for each strike and its note-off a short while later.
// Ticks are fine enough to keep each strike within a millisecond of its
// time at any tempo from 40 BPM up. Plain data: any thread.
class StandardMidiFile {
 public:
  static constexpr int kTicksPerQuarter = 960;
  // The drum channel, 10 as players count, 9 on the wire.
  static constexpr int kDrumChannel = 9;

  // strikes in any order; notes and velocities are clamped to 0..127 (a
  // velocity of 0 would read as a note-off, so it is 1), negative times to 0.
  static std::vector<std::uint8_t> WriteDrums(std::span<const MidiStrike> strikes, double bpm);
  // The microseconds a quarter note lasts at bpm, as the tempo event says it.
  static std::uint32_t TempoMicroseconds(double bpm);
};

}  // namespace dp
