#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "content/midi.h"

namespace dp::test_songs {

// A standard MIDI file of one track: notes of the piano, each beat long at
// 120 beats a minute (0.5 s), one after another.
inline std::vector<std::uint8_t> MidiNotes(int notes) {
  content::MidiSong song;
  song.bpm = 120;
  song.ticksPerBeat = 480;
  std::vector<content::MidiEvent> track;
  for (int i = 0; i < notes; ++i) {
    const auto at = static_cast<std::uint32_t>(i * 480);
    const auto note = static_cast<std::uint8_t>(60 + i % 12);
    track.push_back({at, 0x90, note, 100});
    track.push_back({at + 480, 0x80, note, 0});
  }
  song.tracks.push_back(std::move(track));
  song.endTick = static_cast<std::uint32_t>(notes * 480);
  return content::ToStandardMidiFile(song);
}

}  // namespace dp::test_songs
