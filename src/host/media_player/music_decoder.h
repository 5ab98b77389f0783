#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "services/result.h"

namespace dp {

// One song being turned into sound for the media player: opened once, then
// read block by block as stereo float frames at the output rate, never held
// whole in memory.
//
// Threads: made, read and destroyed on the media player's decoding thread
// only (any single thread).
class MusicDecoder {
 public:
  // A song plays at most this long; a file that claims more stops there.
  static constexpr double kMaxSeconds = 60.0 * 60.0;

  virtual ~MusicDecoder() = default;
  // Up to frames frames of interleaved stereo into out; 0 at the end of the
  // song. An error when the file turns out damaged partway.
  virtual Result<std::int64_t> Read(float* out, std::int64_t frames) = 0;

  // The decoder for the file at path, chosen from its first bytes (a MIDI
  // file, an OGG or an MP3 file), delivering frames at outputRate. MIDI needs
  // the General MIDI soundfont at soundfontPath.
  static Result<std::unique_ptr<MusicDecoder>> Open(const std::string& path, int outputRate,
                                                    const std::string& soundfontPath);
};

}  // namespace dp
