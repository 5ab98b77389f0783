#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "services/result.h"

// Pack MIDI files (name + ".mid.bytes") are standard MIDI files with two filler
// bytes inserted near the start. The tool that prepares pack files inserts them
// and the MIDI tab drops them before playing, both through these helpers.
namespace dp::midi_filler {

// Positions of the two filler bytes in the stored file, ascending. Both lie
// inside the 14-byte header chunk of the original, so every MIDI file has room.
inline constexpr std::array<size_t, 2> kPositions = {5, 11};
inline constexpr std::array<uint8_t, 2> kBytes = {0x44, 0x50};
inline constexpr size_t kMinimumMidiSize = 14;

// The stored form of a MIDI file: the filler bytes at kPositions.
inline Result<std::vector<uint8_t>> Insert(std::span<const uint8_t> midi) {
  if (midi.size() < kMinimumMidiSize)
    return Fail("MIDI data of " + std::to_string(midi.size()) + " bytes is shorter than a MIDI header");
  std::vector<uint8_t> stored(midi.begin(), midi.end());
  for (size_t i = 0; i < kPositions.size(); ++i)
    stored.insert(stored.begin() + static_cast<std::ptrdiff_t>(kPositions[i]), kBytes[i]);
  return stored;
}

// The MIDI file inside a stored file: two bytes shorter.
inline Result<std::vector<uint8_t>> Remove(std::span<const uint8_t> stored) {
  if (stored.size() < kMinimumMidiSize + kPositions.size())
    return Fail("stored MIDI file of " + std::to_string(stored.size()) +
                " bytes is too short to hold its filler bytes");
  std::vector<uint8_t> midi(stored.begin(), stored.end());
  for (size_t i = kPositions.size(); i-- > 0;) midi.erase(midi.begin() + static_cast<std::ptrdiff_t>(kPositions[i]));
  return midi;
}

}  // namespace dp::midi_filler
