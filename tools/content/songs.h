#pragma once

#include <string>
#include <vector>

#include "content/midi.h"
#include "services/result.h"

namespace dp::content {

inline constexpr const char* kSoundfont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// The five built-in backing songs, in the songs tab's order.
std::vector<SongStyle> BackingSongs();
// count original songs for a MIDI pack; dangdut packs get dangdut grooves.
std::vector<SongStyle> MidiPackSongs(const std::string& packId, int count, uint64_t seed);

// Renders a song through FluidSynth: interleaved stereo at 44100 Hz, peak at
// -1 dBFS, with a fade to silence at the end. Any thread may call it.
Result<std::vector<float>> RenderSong(const MidiSong& song, const std::string& soundfont);

}  // namespace dp::content
