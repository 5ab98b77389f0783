#pragma once

// The pitch of a captured sound, for the tests that tell pads apart by ear.
#include <cmath>
#include <cstdint>

#include "services/audio/audio_clip.h"

namespace dp {

// The main frequency of the clip's left channel in the window from second
// from, told by the span of its zero crossings (silence in the window does not
// count); 0 when fewer than three crossings fall in it.
inline double FrequencyAt(const AudioClip& clip, double from, double length = 0.2) {
  const auto start = static_cast<std::int64_t>(from * clip.sampleRate());
  const auto count = static_cast<std::int64_t>(length * clip.sampleRate());
  std::int64_t first = -1, last = -1;
  int crossings = 0;
  for (std::int64_t i = start + 1; i < start + count && i < clip.frames(); ++i) {
    const float a = clip.data()[(i - 1) * clip.channels()];
    const float b = clip.data()[i * clip.channels()];
    if ((a < 0) == (b < 0) || std::abs(a - b) < 1e-4f) continue;
    if (first < 0) first = i;
    last = i;
    ++crossings;
  }
  if (crossings < 3) return 0;
  return (crossings - 1) / 2.0 / (double(last - first) / clip.sampleRate());
}

}  // namespace dp
