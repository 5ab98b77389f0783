#pragma once

#include <string>

#include "services/result.h"

namespace dp {

// The sample rate a sound file says in its head, read without decoding it:
// what a position given in sample frames needs to become milliseconds. WAV
// (RF64 too), FLAC, AIFF and Ogg Vorbis; only the file's first bytes are
// read. Any thread.
class SampleRateProbe {
 public:
  static constexpr std::size_t kHeadBytes = 64 * 1024;

  static Result<int> Of(const std::string& path);
};

}  // namespace dp
