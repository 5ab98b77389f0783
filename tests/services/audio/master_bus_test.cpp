#include "services/audio/master_bus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace dp {
namespace {

constexpr int kRate = 44100;
constexpr int kLook = MasterBus::kLookAheadFrames;

// A struck sound: noise and a tone under an exponential decay, peaking at peak.
std::vector<float> Hit(int frames, double decaySeconds, double hz, float peak, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
  std::vector<float> samples(static_cast<std::size_t>(frames));
  float largest = 0.0f;
  for (int i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double body = 0.6 * std::sin(2 * M_PI * hz * t) + 0.4 * noise(random);
    samples[i] = static_cast<float>(body * std::exp(-t / decaySeconds));
    largest = std::max(largest, std::abs(samples[i]));
  }
  for (float& s : samples) s *= peak / largest;
  return samples;
}

// Adds a mono sound to a stereo buffer at frame at, panned a little.
void Place(std::vector<float>& stereo, const std::vector<float>& sound, std::int64_t at, float gain = 1.0f) {
  for (std::size_t i = 0; i < sound.size(); ++i) {
    const std::size_t frame = static_cast<std::size_t>(at) + i;
    if (2 * frame + 1 >= stereo.size()) break;
    stereo[2 * frame] += sound[i] * gain;
    stereo[2 * frame + 1] += sound[i] * gain * 0.9f;
  }
}

float Peak(const std::vector<float>& stereo) {
  float peak = 0.0f;
  for (float s : stereo) peak = std::max(peak, std::abs(s));
  return peak;
}

// Runs the bus over in, in blocks of block frames; returns the output and the
// gain after every frame when gains is given.
std::vector<float> Process(const std::vector<float>& in, int block = 256, std::vector<float>* gains = nullptr) {
  MasterBus bus(kRate);
  std::vector<float> out = in;
  const int frames = static_cast<int>(in.size() / 2);
  if (gains) {
    for (int i = 0; i < frames; ++i) {
      bus.ProcessOnAudioThread(out.data() + 2 * i, 1);
      gains->push_back(bus.LastGain());
    }
    return out;
  }
  for (int done = 0; done < frames; done += block)
    bus.ProcessOnAudioThread(out.data() + 2 * done, std::min(block, frames - done));
  return out;
}

TEST(MasterBus, BelowTheCeilingEverySampleComesOutAsItWentInOneLookAheadLater) {
  // A pad sound at its -1 dBFS peak, in odd-sized blocks.
  std::vector<float> in(2 * kRate, 0.0f);
  Place(in, Hit(kRate / 2, 0.2, 180, 0.891f, 1), 100);
  const auto out = Process(in, 97);
  for (std::size_t i = 0; i + 2 * kLook < in.size(); ++i) ASSERT_EQ(out[i + 2 * kLook], in[i]) << i;
  for (int i = 0; i < 2 * kLook; ++i) EXPECT_EQ(out[i], 0.0f);
}

TEST(MasterBus, NoStackOfHitsGetsPastTheCeiling) {
  struct Case {
    const char* name;
    int hits;
    float peak;
    int spacing;            // frames between the hits' starts
    bool isSmooth = false;  // a swell fading without a wiggle: every frame needs a little less
  };
  const Case cases[] = {
      {"kick, snare and crash at once", 3, 0.891f, 0},
      {"a roll of 60 ms strokes", 16, 0.891f, kRate * 60 / 1000},
      {"a flam", 2, 0.891f, 30},
      {"ten pads at once", 10, 0.891f, 0},
      {"a sound far over full scale", 1, 8.0f, 0},
      {"a loud swell fading smoothly", 1, 4.0f, 0, true},
  };
  for (const Case& c : cases) {
    std::vector<float> in(2 * 2 * kRate, 0.0f);
    for (int h = 0; h < c.hits; ++h) {
      std::vector<float> sound = Hit(kRate / 2, 0.15 + 0.05 * h, 120.0 + 70 * h, c.peak, 10 + h);
      if (c.isSmooth)
        for (std::size_t i = 0; i < sound.size(); ++i) sound[i] = c.peak * std::exp(-static_cast<float>(i) / 3000.0f);
      Place(in, sound, 1000 + h * c.spacing);
    }
    ASSERT_GT(Peak(in), 1.0f) << c.name << ": the stack must go over full scale to mean anything";
    const auto out = Process(in);
    EXPECT_LE(Peak(out), MasterBus::kCeiling) << c.name;
    EXPECT_GT(Peak(out), 0.9f * MasterBus::kCeiling) << c.name << ": turned down far more than needed";
    // Limited, not clipped: no run of samples pinned at the ceiling.
    int pinned = 0;
    for (std::size_t i = 2; i < out.size(); i += 2)
      if (std::abs(out[i]) >= MasterBus::kCeiling * 0.9999f && std::abs(out[i - 2]) >= MasterBus::kCeiling * 0.9999f)
        ++pinned;
    EXPECT_LE(pinned, 1) << c.name;
  }
}

TEST(MasterBus, TheTurnDownRampsInWithoutAStepAndLetsGoSmoothlyToAnExactPass) {
  // A burst three times over full scale, then a quiet tone.
  std::vector<float> in(2 * 3 * kRate, 0.0f);
  for (int i = 4410; i < 8820; ++i) in[2 * i] = in[2 * i + 1] = 3.0f * static_cast<float>(std::sin(i * 0.05));
  for (int i = 8820; i < 3 * kRate; ++i) in[2 * i] = in[2 * i + 1] = 0.2f * static_cast<float>(std::sin(i * 0.03));
  std::vector<float> gains;
  const auto out = Process(in, 0, &gains);
  const float lowest = *std::min_element(gains.begin(), gains.end());
  EXPECT_LT(lowest, 0.35f);
  // In: no step larger than the ramp's share of the whole turn-down.
  for (std::size_t i = 1; i < gains.size(); ++i)
    ASSERT_LE(gains[i - 1] - gains[i], (1.0f - lowest) / (kLook + 1) + 1e-6f) << i;
  // Out: held, then rising only, and gently, back to 1 exactly.
  const std::ptrdiff_t burstEnd = 8820 + kLook;
  const auto holdEnd = burstEnd + static_cast<std::ptrdiff_t>(MasterBus::kHoldSeconds * kRate);
  for (auto i = burstEnd + 1; i < static_cast<std::ptrdiff_t>(gains.size()); ++i) {
    ASSERT_GE(gains[i], gains[i - 1] - 1e-6f) << i;
    ASSERT_LE(gains[i] - gains[i - 1], 1.001f / (MasterBus::kReleaseSeconds * kRate)) << i;
  }
  // Held, easing off slowly, until the hold runs out.
  EXPECT_LT(20 * std::log10(gains[holdEnd - 10] / gains[burstEnd]),
            MasterBus::kSustainDbPerSecond * MasterBus::kHoldSeconds + 0.01);
  EXPECT_EQ(gains.back(), 1.0f);
  // And the tone comes through exactly once the bus has let go.
  for (int i = 2 * kRate + 3 * kRate / 4; i < 3 * kRate; ++i) ASSERT_EQ(out[2 * i], in[2 * (i - kLook)]) << i;
}

TEST(MasterBus, ASteadyGrooveOverFullScaleSitsAtOneLevel) {
  // Eight sounds on a 125 BPM grid of eighths (0.24 s), two bars repeated
  // eight times: the kick and snare land over full scale with the hats.
  const int eighth = kRate * 24 / 100;
  const std::vector<float> kick = Hit(kRate / 2, 0.12, 55, 0.891f, 1);
  const std::vector<float> snare = Hit(kRate / 2, 0.1, 190, 0.891f, 2);
  const std::vector<float> hat = Hit(kRate / 8, 0.03, 7000, 0.6f, 3);
  const std::vector<float> open = Hit(kRate / 2, 0.2, 6000, 0.7f, 4);
  const std::vector<float> clap = Hit(kRate / 4, 0.06, 1200, 0.8f, 5);
  const std::vector<float> tom = Hit(kRate / 2, 0.15, 110, 0.891f, 6);
  const std::vector<float> rim = Hit(kRate / 10, 0.02, 1700, 0.7f, 7);
  const std::vector<float> ride = Hit(kRate, 0.5, 4500, 0.6f, 8);
  const int bars = 16;
  std::vector<float> in(2 * static_cast<std::size_t>(eighth) * 8 * (bars + 1), 0.0f);
  for (int bar = 0; bar < bars; ++bar) {
    const std::int64_t at = static_cast<std::int64_t>(bar) * 8 * eighth;
    for (int e = 0; e < 8; ++e) Place(in, e % 2 ? hat : ride, at + e * eighth, 0.8f);
    for (int e : {0, 3, 5}) Place(in, kick, at + e * eighth);
    for (int e : {2, 6}) Place(in, snare, at + e * eighth);
    Place(in, bar % 2 ? clap : rim, at + 6 * eighth);
    Place(in, open, at + 7 * eighth, 0.6f);
    if (bar % 4 == 3) Place(in, tom, at + 7 * eighth);
  }
  ASSERT_GT(Peak(in), 1.2f);
  std::vector<float> gains;
  const auto out = Process(in, 0, &gains);
  EXPECT_LE(Peak(out), MasterBus::kCeiling);
  // After the first bars the gain does not breathe between the hits: from one
  // eighth to the next it rises by a fraction of a decibel at most, and the
  // whole groove stays within a few decibels.
  const std::size_t from = static_cast<std::size_t>(eighth) * 8 * 4;
  const std::size_t to = static_cast<std::size_t>(eighth) * 8 * bars;
  const auto [low, high] = std::minmax_element(gains.begin() + from, gains.begin() + to);
  EXPECT_LT(*low, 0.8f) << "the groove was meant to be limited hard";
  EXPECT_LE(20 * std::log10(*high / *low), 3.0);
  double largestSwell = 0.0;
  for (std::size_t at = from; at + eighth <= to; at += eighth) {
    const auto lowest = std::min_element(gains.begin() + at, gains.begin() + at + eighth);
    const float after = *std::max_element(lowest, gains.begin() + at + eighth);
    largestSwell = std::max(largestSwell, 20.0 * std::log10(after / *lowest));
  }
  EXPECT_LE(largestSwell, 0.5) << "the level pumps between the hits";
}

}  // namespace
}  // namespace dp
