#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Original songs, composed from a style by rule, written as standard MIDI files
// and rendered to audio with a General MIDI soundfont.
namespace dp::content {

struct MidiEvent {
  uint32_t tick;
  uint8_t status, data1, data2;
};

struct MidiSong {
  std::string title;
  int bpm = 120;
  int ticksPerBeat = 480;
  // One track per instrument; channel 9 (the tenth) is the drum part.
  std::vector<std::vector<MidiEvent>> tracks;
  uint32_t endTick = 0;
  double Seconds(uint32_t tick) const { return tick * 60.0 / (bpm * static_cast<double>(ticksPerBeat)); }
};

enum class Groove { Dangdut, Koplo, Pop, Rock, Reggae, Funk, Ballad };

struct SongStyle {
  std::string title{};
  Groove groove = Groove::Pop;
  int bpm = 110;
  int root = 57;  // MIDI note of the key's tonic (bass register is an octave or two below)
  bool minor = false;
  int sections = 4;      // eight-bar sections between a two-bar intro and a two-bar ending
  int chordProgram = 0;  // General MIDI programs
  int bassProgram = 33;
  int leadProgram = 73;
  bool lead = true;
  uint64_t seed = 1;
};

MidiSong Compose(const SongStyle& style);
// Standard MIDI file, format 1: a tempo track, then one track per instrument.
std::vector<uint8_t> ToStandardMidiFile(const MidiSong& song);

}  // namespace dp::content
