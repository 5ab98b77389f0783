#pragma once

#include <string>

#include "services/result.h"

namespace dp {

// Turns a sample of another program's kit (WAV, FLAC, AIFF or OGG, any rate
// the decoder accepts, mono or stereo) into a sound file of our kits: 16-bit
// PCM WAV at kRate, with the sample's own channels, resampled by the
// program's resampler (ClipConverter). The file at target is written whole
// or not at all (WavEncoder).
//
// Any thread but the audio thread: a decode, a conversion and a write, tens
// of milliseconds a second of sound.
class SampleConverter {
 public:
  static constexpr int kRate = 44100;

  static Status ToKitWav(const std::string& source, const std::string& target);
};

}  // namespace dp
