/*
 * Looks at a file's first four bytes and hands the path to the matching decoder, which opens the
 * file afresh; anything else is an error.
 */
#include "host/media_player/music_decoder.h"

#include <array>
#include <fstream>
#include <string_view>

#include "host/media_player/midi_synth.h"
#include "host/media_player/song_decoder.h"

namespace dp {

Result<std::unique_ptr<MusicDecoder>> MusicDecoder::Open(const std::string& path, int outputRate,
                                                         const std::string& soundfontPath) {
  // The kind from the first bytes: a name says nothing about what a file is.
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail("Cannot open " + path);
  std::array<unsigned char, 4> head{};
  in.read(reinterpret_cast<char*>(head.data()), head.size());
  const auto got = static_cast<std::size_t>(in.gcount());
  // Limited to the bytes really read, so a shorter file cannot match a longer signature.
  const std::string_view text(reinterpret_cast<const char*>(head.data()), got);
  if (text.starts_with("MThd")) return MidiSynth::Open(path, outputRate, soundfontPath);
  if (text.starts_with("OggS")) return SongDecoder::Open(path, SongDecoder::Container::Ogg, outputRate);
  // An MP3 without a tag starts with eleven set bits and a nonzero layer field: FF FB passes, FF
  // F1 has layer bits 00 and does not.
  if (text.starts_with("ID3") || (got >= 2 && head[0] == 0xFF && (head[1] & 0xE0) == 0xE0 && (head[1] & 0x06) != 0))
    return SongDecoder::Open(path, SongDecoder::Container::Mp3, outputRate);
  if (got == 0) return Fail("File is empty: " + path);
  return Fail("Not a MIDI, OGG or MP3 file: " + path);
}

}  // namespace dp
