#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "services/result.h"

namespace dp {

class AudioClip;

// Converts a decoded clip to another sample rate, once, before it is handed to
// the mixer: the mix then never resamples a voice, and costs the same at every
// output rate. The conversion is libsoxr's high-quality linear-phase filter
// (its images and aliases stay below -100 dB), and the output is aligned with
// the input: a click at input frame n lands at n * to / from.
//
// Edges::Wrap treats the clip as a loop, so a loop pad has no seam at its
// wrap; a one-shot (ending in silence) comes out the same either way.
// Edges::Silence takes silence beyond both ends (songs, previews).
//
// Any thread but the audio thread: it allocates and takes milliseconds per
// second of sound.
class ClipConverter {
 public:
  enum class Edges { Silence, Wrap };

  // The clip itself when it already has the rate.
  static Result<std::shared_ptr<const AudioClip>> ToRate(const std::shared_ptr<const AudioClip>& clip, int sampleRate,
                                                         Edges edges = Edges::Silence);
  // Interleaved samples of frames frames at fromRate, at toRate.
  static Result<std::vector<float>> Convert(const float* interleaved, std::int64_t frames, int channels, int fromRate,
                                            int toRate, Edges edges = Edges::Silence);
};

}  // namespace dp
