#include "content/dsp.h"

#include <algorithm>
#include <cmath>

namespace dp::content {
namespace {

constexpr float kTargetPeak = 0.891f;  // -1 dBFS
// The last kEndSeconds of a one-shot stay below kEndLevel of its peak (-61 dB,
// under -60 dBFS once the peak is at -1 dBFS).
constexpr double kEndSeconds = 0.01;
constexpr float kEndLevel = 0.0009f;

struct Coefficients {
  double w, cosW, alpha;
};

Coefficients Prepare(double freq, double q) {
  // Keeps the frequency between 5 Hz and 21609 Hz, below half the sample rate. At exactly half,
  // the sine below would vanish and the filter would lose its damping. q must not be zero.
  freq = std::clamp(freq, 5.0, kRate * 0.49);
  double w = kTwoPi * freq / kRate;
  return {w, std::cos(w), std::sin(w) / (2.0 * q)};
}

}  // namespace

Biquad Biquad::LowPass(double freq, double q) {
  auto c = Prepare(freq, q);
  double a0 = 1 + c.alpha;
  Biquad f;
  // Every coefficient is divided by a0 here, so Process needs no division per sample.
  f.b0_ = (1 - c.cosW) / 2 / a0;
  f.b1_ = (1 - c.cosW) / a0;
  f.b2_ = f.b0_;
  f.a1_ = -2 * c.cosW / a0;
  f.a2_ = (1 - c.alpha) / a0;
  return f;
}

Biquad Biquad::HighPass(double freq, double q) {
  auto c = Prepare(freq, q);
  double a0 = 1 + c.alpha;
  Biquad f;
  f.b0_ = (1 + c.cosW) / 2 / a0;
  f.b1_ = -(1 + c.cosW) / a0;
  f.b2_ = f.b0_;
  f.a1_ = -2 * c.cosW / a0;
  f.a2_ = (1 - c.alpha) / a0;
  return f;
}

Biquad Biquad::BandPass(double freq, double q) {
  auto c = Prepare(freq, q);
  double a0 = 1 + c.alpha;
  Biquad f;
  f.b0_ = c.alpha / a0;
  f.b1_ = 0;
  f.b2_ = -c.alpha / a0;
  f.a1_ = -2 * c.cosW / a0;
  f.a2_ = (1 - c.alpha) / a0;
  return f;
}

Biquad Biquad::Peak(double freq, double q, double gainDb) {
  auto c = Prepare(freq, q);
  // The divisor is 40, not 20, because a enters both numerator and denominator and so counts twice
  // at the centre: 6 dB gives a = 1.41 and a gain of 2.0.
  double a = std::pow(10.0, gainDb / 40.0);
  double a0 = 1 + c.alpha / a;
  Biquad f;
  f.b0_ = (1 + c.alpha * a) / a0;
  f.b1_ = -2 * c.cosW / a0;
  f.b2_ = (1 - c.alpha * a) / a0;
  f.a1_ = -2 * c.cosW / a0;
  f.a2_ = (1 - c.alpha / a) / a0;
  return f;
}

void Mix(Samples& into, const Samples& from, int offset, float gain) {
  if (offset < 0) return;
  // Whatever would run past the end of into is cut off; an offset beyond the end mixes nothing.
  size_t end = std::min(into.size(), static_cast<size_t>(offset) + from.size());
  for (size_t i = static_cast<size_t>(offset); i < end; ++i) into[i] += gain * from[i - offset];
}

void MixWrapped(Samples& into, const Samples& from, int offset, float gain) {
  if (into.empty()) return;
  size_t n = into.size();
  // With 10 frames in the loop, an offset of 8 and 4 source frames, frames 8, 9, 0 and 1 are
  // written. The offset must not be negative.
  for (size_t i = 0; i < from.size(); ++i) into[(static_cast<size_t>(offset) + i) % n] += gain * from[i];
}

float Peak(const Samples& samples) {
  float peak = 0;
  for (float s : samples) peak = std::max(peak, std::abs(s));
  return peak;
}

void Normalize(Samples& samples, float peak) {
  float current = Peak(samples);
  // Silence stays as it is, which also avoids dividing by zero.
  if (current <= 0) return;
  float gain = peak / current;
  for (float& s : samples) s *= gain;
}

void FinishOneShot(Samples& samples, double maxSeconds) {
  if (samples.empty()) return;
  // Two passes of a 2nd-order high-pass at 15 Hz: the tail of a kick carries no DC.
  auto dcBlock = Biquad::HighPass(15.0, 0.707);
  dcBlock.Run(samples);
  float peak = Peak(samples);
  size_t last = 0;
  for (size_t i = 0; i < samples.size(); ++i)
    if (std::abs(samples[i]) > peak * 0.0005f) last = i;
  size_t length = std::min({samples.size(), last + 1 + 441, static_cast<size_t>(Frames(maxSeconds))});
  samples.resize(length);
  // A sound still ringing where its buffer ends would stop, not end: the fade
  // is made longer and steeper (a power of the raised cosine) until its last
  // 10 ms are below -60 dB of the peak. A sound that has died away keeps the
  // plain fade.
  const size_t end = std::min(length, static_cast<size_t>(Frames(kEndSeconds)));
  const size_t plainFade = std::min(length / 2, std::max<size_t>(441, length / 8));
  const Samples unfaded = samples;
  for (const size_t fadeOut : {plainFade, std::max(plainFade, length / 4), length / 2}) {
    bool isSilentAtTheEnd = false;
    for (int power = 1; power <= 4 && !isSilentAtTheEnd; ++power) {
      samples = unfaded;
      for (size_t i = 0; i < fadeOut; ++i) {
        double x = static_cast<double>(i) / static_cast<double>(fadeOut);
        samples[length - fadeOut + i] *=
            static_cast<float>(std::pow(0.5 + 0.5 * std::cos(x * std::numbers::pi), power));
      }
      float endPeak = 0;
      for (size_t i = length - end; i < length; ++i) endPeak = std::max(endPeak, std::abs(samples[i]));
      isSilentAtTheEnd = endPeak <= peak * kEndLevel;
    }
    if (isSilentAtTheEnd) break;
  }
  samples.back() = 0.0f;
  constexpr size_t kFadeIn = 8;
  for (size_t i = 0; i < std::min(kFadeIn, length); ++i) samples[i] *= static_cast<float>(i) / kFadeIn;
  Normalize(samples, kTargetPeak);
}

void FinishLoop(Samples& samples) {
  if (samples.empty()) return;
  double mean = 0;
  for (float s : samples) mean += s;
  mean /= static_cast<double>(samples.size());
  // Subtracting a constant moves all samples alike and leaves the seam as it was, while a filter
  // starting from rest would treat the loop's start differently from its end.
  for (float& s : samples) s -= static_cast<float>(mean);
  Normalize(samples, kTargetPeak);
}

}  // namespace dp::content
