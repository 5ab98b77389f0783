#pragma once

#include <cstdint>
#include <string>

#include "services/result.h"

namespace dp {

class AudioClip;

// Encodes sound as a 16-bit PCM WAV file with the sound's own channel count and
// sample rate. The old file at path is replaced only once the new one is
// complete and on disk (a temporary file beside it, then a rename), so a failed
// write leaves the user's file as it was. Any thread but the audio thread.
class WavEncoder {
 public:
  static Status Write(const AudioClip& clip, const std::string& path);
  static Status Write(const float* interleaved, std::int64_t frames, int channels, int sampleRate,
                      const std::string& path);
};

}  // namespace dp
