#pragma once

// What the end-to-end tests hear in captured samples (mono, 44.1 kHz): the
// pitch and the level of a stretch of them.
#include <algorithm>
#include <cmath>
#include <vector>

namespace dp {

// The main frequency of samples[from, from + length) by its zero crossings;
// 0 when fewer than three fall in it.
inline double FrequencyAt(const std::vector<float>& samples, long from, long length, int rate = 44100) {
  long first = -1, last = -1;
  int crossings = 0;
  for (long i = std::max(from, 1L); i < from + length && i < static_cast<long>(samples.size()); ++i) {
    const float a = samples[static_cast<std::size_t>(i - 1)];
    const float b = samples[static_cast<std::size_t>(i)];
    if ((a < 0) == (b < 0) || std::abs(a - b) < 1e-4f) continue;
    if (first < 0) first = i;
    last = i;
    ++crossings;
  }
  if (crossings < 3) return 0;
  return (crossings - 1) / 2.0 / (double(last - first) / rate);
}

// Mean energy of samples[from, from + length) in dB; outside the samples
// counts as silence.
inline double LevelDb(const std::vector<float>& samples, long from, long length) {
  double energy = 1e-20;
  for (long i = from; i < from + length; ++i) {
    const float s = i >= 0 && i < static_cast<long>(samples.size()) ? samples[static_cast<std::size_t>(i)] : 0.0f;
    energy += double{s} * s;
  }
  return 10 * std::log10(energy / static_cast<double>(length));
}

}  // namespace dp
