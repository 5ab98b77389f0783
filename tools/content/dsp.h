#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

// Small signal-processing kit of the content generator: every packaged sound is
// synthesized from these pieces at build time.
namespace dp::content {

inline constexpr int kRate = 44100;
inline constexpr double kTwoPi = 2.0 * std::numbers::pi;

using Samples = std::vector<float>;

inline int Frames(double seconds) { return static_cast<int>(std::lround(seconds * kRate)); }

// Deterministic noise, so a rebuild produces the same files.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint64_t Next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 0x2545F4914F6CDD1Dull;
  }
  // Uniform in [0, 1).
  double Unit() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
  // Uniform in [-1, 1).
  float Bipolar() { return static_cast<float>(Unit() * 2.0 - 1.0); }

 private:
  uint64_t state_;
};

// Second-order filter in the usual cookbook forms.
class Biquad {
 public:
  static Biquad LowPass(double freq, double q);
  static Biquad HighPass(double freq, double q);
  // Band-pass with 0 dB at the centre frequency.
  static Biquad BandPass(double freq, double q);
  static Biquad Peak(double freq, double q, double gainDb);

  float Process(float x) {
    double y = b0_ * x + z1_;
    z1_ = b1_ * x - a1_ * y + z2_;
    z2_ = b2_ * x - a2_ * y;
    return static_cast<float>(y);
  }
  void Run(Samples& samples) {
    for (float& s : samples) s = Process(s);
  }

 private:
  double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
  double z1_ = 0, z2_ = 0;
};

// A sine whose frequency may change every sample.
class Sine {
 public:
  explicit Sine(double phase = 0) : phase_(phase) {}
  float Next(double freq) {
    float v = static_cast<float>(std::sin(phase_));
    phase_ += kTwoPi * freq / kRate;
    if (phase_ > kTwoPi) phase_ -= kTwoPi;
    return v;
  }

 private:
  double phase_;
};

// A square with a duty cycle; the edges of the cymbal and hi-hat banks.
class Square {
 public:
  explicit Square(double phase = 0) : phase_(phase) {}
  float Next(double freq, double duty = 0.5) {
    float v = phase_ < duty ? 1.0f : -1.0f;
    phase_ += freq / kRate;
    if (phase_ >= 1.0) phase_ -= 1.0;
    return v;
  }

 private:
  double phase_;
};

// Exponential decay with time constant tau seconds.
inline float Decay(double t, double tau) { return static_cast<float>(std::exp(-t / tau)); }

// Soft clipping that keeps a signal's peak near 1 and thickens its body.
inline float Saturate(float x, float drive) {
  if (drive <= 0.0f) return x;
  return static_cast<float>(std::tanh(drive * x) / std::tanh(drive));
}

void Mix(Samples& into, const Samples& from, int offset, float gain);
// Mixes from into a loop of into.size() frames, wrapping what runs past the end
// back to the start so the loop repeats seamlessly.
void MixWrapped(Samples& into, const Samples& from, int offset, float gain);
void Normalize(Samples& samples, float peak);
float Peak(const Samples& samples);

// Makes a one-shot ready to ship: no DC, silence trimmed off the tail, a short
// fade in against a click at the start, a fade to silence at the end, the peak
// at -1 dBFS, and never longer than maxSeconds.
void FinishOneShot(Samples& samples, double maxSeconds = 3.0);
// A loop keeps its length (whole bars): its mean is removed and its peak set.
void FinishLoop(Samples& samples);

}  // namespace dp::content
