#include "services/audio/clip_converter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "services/audio/audio_clip.h"
#include "services/audio/audio_test_files.h"
#include "services/audio/mixer.h"
#include "support/fft.h"

namespace dp {
namespace {

using Complex = std::complex<double>;

double BesselI0(double x) {
  double sum = 1, term = 1;
  for (int k = 1; k < 60; ++k) {
    term *= (x / (2 * k)) * (x / (2 * k));
    sum += term;
  }
  return sum;
}

// The strongest component away from the tone at hz, in dB below the tone, of
// 32768 samples from the middle of mono samples at rate. A Kaiser window
// (beta 20) keeps the analysis' own leakage under -140 dB.
double WorstSpuriousDb(const std::vector<float>& samples, int rate, double hz) {
  constexpr std::size_t kN = 32768;
  EXPECT_GE(samples.size(), kN + 8192);
  const std::size_t from = (samples.size() - kN) / 2;
  std::vector<Complex> bins(kN);
  constexpr double kBeta = 20.0;
  for (std::size_t i = 0; i < kN; ++i) {
    const double x = 2.0 * static_cast<double>(i) / (kN - 1) - 1.0;
    bins[i] = samples[from + i] * BesselI0(kBeta * std::sqrt(1 - x * x)) / BesselI0(kBeta);
  }
  Fft(bins);
  const auto toneBin = static_cast<std::ptrdiff_t>(std::lround(hz * kN / rate));
  double tone = 0, worst = 0;
  for (std::ptrdiff_t k = 0; k <= static_cast<std::ptrdiff_t>(kN / 2); ++k) {
    const double magnitude = std::abs(bins[static_cast<std::size_t>(k)]);
    if (std::abs(k - toneBin) <= 16) {
      tone = std::max(tone, magnitude);
    } else {
      worst = std::max(worst, magnitude);
    }
  }
  return 20 * std::log10(worst / tone);
}

std::vector<float> LeftOf(const std::vector<float>& stereo) {
  std::vector<float> left(stereo.size() / 2);
  for (std::size_t i = 0; i < left.size(); ++i) left[i] = stereo[2 * i];
  return left;
}

TEST(ClipConverter, ACymbalToneTakenTo48kHzHasNoImageOrAliasAnEarCouldFind) {
  // A 15 kHz sine at 44.1 kHz, the worst case of a cymbal's top: the images of
  // a cheap conversion land at 18.9 kHz.
  const auto sine = test::Sine(2 * 44100, 1, 44100, 15000.0);
  struct Case {
    const char* name;
    std::vector<float> converted;
  };
  std::vector<Case> cases;
  auto direct = ClipConverter::Convert(sine.data(), 2 * 44100, 1, 44100, 48000);
  ASSERT_TRUE(direct) << direct.error().message;
  cases.push_back({"converted", *direct});
  {
    // The same clip handed to a 48 kHz mixer as a pad sound, heard at its output.
    Mixer mixer({.sampleRate = 48000, .bufferFrames = 256});
    mixer.MainChannel().Send(MixerCommand{.kind = MixerCommand::Kind::Start, .tag = 1},
                             *AudioClip::FromSamples(sine, 1, 44100));
    std::vector<float> out(2 * 2 * 48000);
    mixer.RenderFrames(out.data(), 2 * 48000);
    cases.push_back({"through the mixer", LeftOf(out)});
  }
  for (const Case& c : cases) EXPECT_LT(WorstSpuriousDb(c.converted, 48000, 15000.0), -90.0) << c.name;

  // The measure sees what it looks for: linear interpolation fails it.
  std::vector<float> linear(2 * 48000 - 2);
  for (std::size_t i = 0; i < linear.size(); ++i) {
    const double at = static_cast<double>(i) * 44100 / 48000;
    const auto k = static_cast<std::size_t>(at);
    linear[i] = static_cast<float>(sine[k] + (sine[k + 1] - sine[k]) * (at - static_cast<double>(k)));
  }
  EXPECT_GT(WorstSpuriousDb(linear, 48000, 15000.0), -60.0);
}

TEST(ClipConverter, KeepsTimingAndLengthAtEveryRatio) {
  struct Case {
    int from, to;
  };
  for (const Case c : {Case{44100, 48000}, Case{48000, 44100}, Case{22050, 48000}, Case{96000, 44100}}) {
    // A click at frame 1000 of a one-second clip.
    std::vector<float> clip(static_cast<std::size_t>(c.from), 0.0f);
    clip[1000] = 0.5f;
    auto out = ClipConverter::Convert(clip.data(), c.from, 1, c.from, c.to);
    ASSERT_TRUE(out) << out.error().message;
    EXPECT_NEAR(static_cast<double>(out->size()), c.to, 1) << c.from << " to " << c.to;
    const auto peak =
        std::max_element(out->begin(), out->end(), [](float a, float b) { return std::abs(a) < std::abs(b); });
    EXPECT_NEAR(static_cast<double>(peak - out->begin()), 1000.0 * c.to / c.from, 1.0) << c.from << " to " << c.to;
  }
}

TEST(ClipConverter, ALoopConvertedAsALoopHasNoSeam) {
  // 441 periods of 100 Hz in 44100 frames: a loop that repeats seamlessly.
  const auto loop = test::Sine(44100, 1, 44100, 100.0);
  struct Case {
    ClipConverter::Edges edges;
    bool isSeamless;
  };
  for (const Case c : {Case{ClipConverter::Edges::Wrap, true}, Case{ClipConverter::Edges::Silence, false}}) {
    auto out = ClipConverter::Convert(loop.data(), 44100, 1, 44100, 48000, c.edges);
    ASSERT_TRUE(out) << out.error().message;
    ASSERT_EQ(out->size(), 48000u);
    // Across the wrap, one frame to the next moves as little as a sine of
    // 100 Hz at 48 kHz can (0.5 * 2 pi * 100 / 48000 = 0.0065).
    float largest = 0.0f;
    for (int i = -50; i < 50; ++i) {
      const float a = (*out)[static_cast<std::size_t>((i + 48000) % 48000)];
      const float b = (*out)[static_cast<std::size_t>((i + 48001) % 48000)];
      largest = std::max(largest, std::abs(b - a));
    }
    EXPECT_EQ(largest < 0.0066f, c.isSeamless) << largest;
  }
}

TEST(ClipConverter, AClipAlreadyAtTheRateIsHandedBackAndBadRatesAreRefused) {
  auto clip = *AudioClip::FromSamples(std::vector<float>(100, 0.25f), 1, 48000);
  auto same = ClipConverter::ToRate(clip, 48000);
  ASSERT_TRUE(same);
  EXPECT_EQ(same->get(), clip.get());
  auto converted = ClipConverter::ToRate(clip, 44100);
  ASSERT_TRUE(converted);
  EXPECT_EQ((*converted)->sampleRate(), 44100);
  EXPECT_FALSE(ClipConverter::Convert(clip->data(), 100, 1, 48000, 1000));
  EXPECT_FALSE(ClipConverter::Convert(clip->data(), 100, 3, 48000, 44100));
}

}  // namespace
}  // namespace dp
