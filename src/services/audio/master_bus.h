#pragma once

#include <array>
#include <cstdint>

#include "services/audio/audio_format.h"

namespace dp {

// The last stage of the mix: everything the mixer plays (pads, previews,
// music streams) is summed into one stereo bus and passes through here on its
// way to the device and the capture. A look-ahead peak limiter keeps every
// sample at or below kCeiling, so a stack of hits is turned down instead of
// clipped. Below the ceiling the bus is a pure delay: a lone pad sound (peaks
// at -1 dBFS) comes out sample for sample as it went in.
//
// The gain needed by a peak is held over the look-ahead and ramped into over
// the same span, so the turn-down is in place before the peak arrives and never
// steps. While hits keep asking for a good share of it (each renews a hold of
// kHoldSeconds) it eases off only slowly (kSustainDbPerSecond), so a steady groove
// sits at one level instead of pumping after every kick; once the hits stop
// asking it lets go with a quicker exponential release (kReleaseSeconds) that
// ends in an exact pass. Both channels share one gain.
//
// The look-ahead delays the output by kLookAheadFrames at every rate: the
// mixer counts it in its fixed delay.
//
// Threads: SetRate and Reset before rendering starts (or while no device runs);
// ProcessOnAudioThread only on the thread that renders. No lock, no allocation.
class MasterBus {
 public:
  static constexpr int kLookAheadFrames = 64;
  // -0.5 dBFS: above the pad sounds' -1 dBFS peaks, below full scale.
  static constexpr float kCeiling = 0.94406088f;
  static constexpr double kHoldSeconds = 0.6;
  static constexpr double kSustainDbPerSecond = 1.5;
  static constexpr double kReleaseSeconds = 0.3;
  // A hit that needs at least this share of the current turn-down renews the
  // hold.
  static constexpr double kHoldRenewal = 0.3;

  explicit MasterBus(int sampleRate = AudioFormat::kDefaultSampleRate);

  void SetRate(int sampleRate);
  // Forgets the delay line and any turn-down (a new device, a new run).
  void Reset();

  // In place: interleaved stereo in, the bus output kLookAheadFrames behind.
  void ProcessOnAudioThread(float* stereo, int frames);

  // The gain applied to the last frame processed (1 when nothing is limited).
  float LastGain() const { return static_cast<float>(1.0 - lastReduction_); }

 private:
  static constexpr int kWindow = kLookAheadFrames + 1;
  static_assert((kLookAheadFrames & (kLookAheadFrames - 1)) == 0, "the delay line wraps by mask");

  void DelayOnAudioThread(float* stereo, int frames);

  // Peak hold over the last kWindow required reductions: a monotonic queue of
  // (frame, reduction), largest first.
  struct Held {
    std::int64_t frame;
    double reduction;
  };

  double releaseFactor_ = 0.0;
  double sustainStep_ = 1.0;  // gain factor per frame while the hold is renewed
  double releaseEnd_ = 0.0;   // taken off each frame as well, so a release ends
  int holdFrames_ = 0;
  int holdLeft_ = 0;
  std::array<float, 2 * kLookAheadFrames> delay_{};
  int delayAt_ = 0;
  std::array<Held, kWindow> held_{};
  int heldFirst_ = 0;
  int heldCount_ = 0;
  std::int64_t frame_ = 0;
  double released_ = 0.0;  // the held reduction after the release
  // The ramp: a running sum of the last kWindow released reductions.
  std::array<double, kWindow> ramp_{};
  int rampAt_ = 0;
  double rampSum_ = 0.0;
  int quietFrames_ = kWindow;  // frames in a row with nothing released
  double lastReduction_ = 0.0;
};

}  // namespace dp
