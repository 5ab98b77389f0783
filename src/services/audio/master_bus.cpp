#include "services/audio/master_bus.h"

#include <algorithm>
#include <cmath>

namespace dp {
namespace {

// Reductions this small are no reduction: the bus goes back to an exact pass.
constexpr double kNegligible = 1e-9;

}  // namespace

MasterBus::MasterBus(int sampleRate) { SetRate(sampleRate); }

void MasterBus::SetRate(int sampleRate) {
  releaseFactor_ = std::exp(-1.0 / (kReleaseSeconds * std::max(sampleRate, 1)));
  sustainStep_ = std::pow(10.0, kSustainDbPerSecond / 20.0 / std::max(sampleRate, 1));
  // Towards a target a thousandth below no turn-down, so the exponential
  // reaches it in a few time constants instead of never.
  releaseEnd_ = (1.0 - releaseFactor_) * 1e-3;
  holdFrames_ = static_cast<int>(std::lround(kHoldSeconds * sampleRate));
  Reset();
}

void MasterBus::Reset() {
  delay_.fill(0.0f);
  delayAt_ = 0;
  heldFirst_ = 0;
  heldCount_ = 0;
  frame_ = 0;
  released_ = 0.0;
  holdLeft_ = 0;
  ramp_.fill(0.0);
  rampAt_ = 0;
  rampSum_ = 0.0;
  quietFrames_ = kWindow;
  lastReduction_ = 0.0;
}

void MasterBus::ProcessOnAudioThread(float* stereo, int frames) {
  // Nothing held, nothing asked: the bus is a plain delay for this block.
  if (heldCount_ == 0 && quietFrames_ >= kWindow) {
    float peak = 0.0f;
    for (int i = 0; i < frames * 2; ++i) peak = std::max(peak, std::abs(stereo[i]));
    if (peak <= kCeiling) {
      DelayOnAudioThread(stereo, frames);
      return;
    }
  }
  for (int i = 0; i < frames; ++i) {
    float* frame = stereo + static_cast<std::ptrdiff_t>(i) * 2;
    const float left = frame[0];
    const float right = frame[1];

    // What this frame needs, as a fraction to take off: 0 at or below the
    // ceiling.
    const float peak = std::max(std::abs(left), std::abs(right));
    const double needed = peak > kCeiling ? 1.0 - kCeiling / static_cast<double>(peak) : 0.0;

    // Hold the largest need of the window that ends here.
    if (needed > 0.0 || heldCount_ > 0) {
      // The oldest leaves first, so the newest always has a place.
      if (heldCount_ > 0 && held_[heldFirst_].frame <= frame_ - kWindow) {
        if (++heldFirst_ == kWindow) heldFirst_ = 0;
        --heldCount_;
      }
      int last = heldFirst_ + heldCount_ - 1;
      if (last >= kWindow) last -= kWindow;
      while (heldCount_ > 0 && held_[last].reduction <= needed) {
        --heldCount_;
        last = last == 0 ? kWindow - 1 : last - 1;
      }
      if (needed > 0.0) {
        int next = heldFirst_ + heldCount_;
        if (next >= kWindow) next -= kWindow;
        held_[next] = Held{frame_, needed};
        ++heldCount_;
      }
    }
    const double hold = heldCount_ > 0 ? held_[heldFirst_].reduction : 0.0;

    // Instant to take more off; held while hits keep asking for it; slow to
    // give it back.
    if (hold > 0.0 && hold >= released_ * kHoldRenewal) holdLeft_ = holdFrames_;
    if (holdLeft_ > 0) {
      --holdLeft_;
      released_ = std::max(hold, 1.0 - (1.0 - released_) * sustainStep_);
    } else {
      released_ = std::max({hold, released_ * releaseFactor_ - releaseEnd_, 0.0});
    }
    if (released_ < kNegligible) released_ = 0.0;
    // A window of nothing released leaves the ramp all zeros.
    quietFrames_ = released_ == 0.0 ? quietFrames_ + 1 : 0;

    // The ramp averages the last kWindow released values. Each of them holds the
    // need of the frame now leaving the delay line, so the average never falls
    // short of it: the frame comes out at or below the ceiling.
    rampSum_ += released_ - ramp_[rampAt_];
    ramp_[rampAt_] = released_;
    if (++rampAt_ == kWindow) {
      rampAt_ = 0;
      // Summed afresh once a window, so rounding cannot pile up.
      rampSum_ = 0.0;
      for (double value : ramp_) rampSum_ += value;
    }
    if (quietFrames_ >= kWindow) rampSum_ = 0.0;
    const double reduction = rampSum_ < kNegligible ? 0.0 : rampSum_ / kWindow;
    lastReduction_ = reduction;

    float* delayed = delay_.data() + static_cast<std::ptrdiff_t>(delayAt_) * 2;
    const float outLeft = delayed[0];
    const float outRight = delayed[1];
    delayed[0] = left;
    delayed[1] = right;
    delayAt_ = (delayAt_ + 1) & (kLookAheadFrames - 1);
    if (reduction == 0.0) {
      frame[0] = outLeft;
      frame[1] = outRight;
    } else {
      const auto gain = static_cast<float>(1.0 - reduction);
      frame[0] = std::clamp(outLeft * gain, -kCeiling, kCeiling);
      frame[1] = std::clamp(outRight * gain, -kCeiling, kCeiling);
    }
    ++frame_;
  }
}

void MasterBus::DelayOnAudioThread(float* stereo, int frames) {
  // Through the delay line a frame at a time would do; this is the same, by
  // stretches of the ring.
  for (int i = 0; i < frames; ++i) {
    float* frame = stereo + static_cast<std::ptrdiff_t>(i) * 2;
    float* delayed = delay_.data() + static_cast<std::ptrdiff_t>(delayAt_) * 2;
    std::swap(frame[0], delayed[0]);
    std::swap(frame[1], delayed[1]);
    delayAt_ = (delayAt_ + 1) & (kLookAheadFrames - 1);
  }
  frame_ += frames;
  lastReduction_ = 0.0;
}

}  // namespace dp
