/*
 * Checks how a sound is pitched, cut, decayed and panned, using short mono clips made in memory.
 * Sines go through the pitch conversion, and their length and zero crossings are measured
 * afterwards. Clips of one constant level go through the cutting step, so a sample that differs
 * from that level shows the gain applied there. Where nothing needs changing, the tests compare
 * shared pointers, so an equal copy would fail.
 */
#include "services/audio/clip_shaper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "services/audio/audio_clip.h"

namespace dp {
namespace {

std::shared_ptr<const AudioClip> Sine(double hz, int frames, int rate) {
  std::vector<float> samples(static_cast<std::size_t>(frames));
  for (int i = 0; i < frames; ++i) samples[i] = static_cast<float>(0.5 * std::sin(2 * M_PI * hz * i / rate));
  return *AudioClip::FromSamples(std::move(samples), 1, rate);
}

std::shared_ptr<const AudioClip> Constant(float value, int frames, int rate) {
  return *AudioClip::FromSamples(std::vector<float>(static_cast<std::size_t>(frames), value), 1, rate);
}

// Measures pitch on the first channel from its sign changes, with zero counted as positive. Two
// crossings make one period, so n crossings span (n - 1) / 2 periods between the first and the
// last. Fewer than three give 0.
double Frequency(const AudioClip& clip) {
  int crossings = 0;
  std::int64_t first = -1, last = -1;
  for (std::int64_t i = 1; i < clip.frames(); ++i) {
    const float a = clip.data()[(i - 1) * clip.channels()];
    const float b = clip.data()[i * clip.channels()];
    if ((a < 0) == (b < 0)) continue;
    if (first < 0) first = i;
    last = i;
    ++crossings;
  }
  return crossings < 3 ? 0 : (crossings - 1) / 2.0 / (double(last - first) / clip.sampleRate());
}

// One pass takes the sound to the output's rate and its pitch: an octave up
// is twice the frequency in half the frames, whatever the two rates.
TEST(ClipShaperTest, PitchAndRateAreOneConversion) {
  // Each source lasts one second. For 12 semitones from 44100 to 48000 the ratio is 2, so about
  // 24000 frames at 880 Hz are expected.
  const struct {
    double pitch;
    int from;
    int to;
  } cases[] = {{12, 44100, 48000}, {-12, 44100, 48000}, {7, 48000, 48000}, {24, 96000, 48000}, {-24, 8000, 44100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pitch << " semitones, " << c.from << " to " << c.to);
    auto pitched = ClipShaper::Pitched(Sine(440, c.from, c.from), c.to, c.pitch);
    ASSERT_TRUE(pitched) << pitched.error().message;
    const double ratio = std::exp2(c.pitch / 12);
    EXPECT_EQ((*pitched)->sampleRate(), c.to);
    EXPECT_NEAR(static_cast<double>((*pitched)->frames()), c.to / ratio, c.to * 0.002);
    EXPECT_NEAR(Frequency(**pitched), 440 * ratio, 440 * ratio * 0.005);
  }
  auto plain = Sine(440, 4800, 48000);
  EXPECT_EQ(*ClipShaper::Pitched(plain, 48000, 0), plain) << "nothing to do: the clip itself";
}

// Cut points in the sound's own time with 2 ms fades, decay with its fade, and
// a constant-power pan whose centre leaves the sound alone.
TEST(ClipShaperTest, CutsFadeDecayEndsAndPanIsConstantPower) {
  constexpr int kRate = 48000;
  const auto sound = Constant(0.5f, kRate, kRate);
  const int fade = static_cast<int>(ClipShaper::kCutFadeSeconds * kRate);
  auto cut = ClipShaper::Cut(sound, {.startMs = 100, .endMs = 600});
  ASSERT_TRUE(cut);
  EXPECT_EQ((*cut)->frames(), kRate / 2);
  // The bound is two steps of a linear fade: at 96 frames, 0.5 / 96 * 2 is about 0.0104.
  EXPECT_LT((*cut)->data()[0], 0.5f / fade * 2) << "fades in at the start";
  EXPECT_FLOAT_EQ((*cut)->data()[fade], 0.5f);
  EXPECT_LT((*cut)->data()[kRate / 2 - 1], 0.5f / fade * 2) << "fades out at the end";
  // Pitched an octave up, 100 ms of the sound are 50 ms of the pitched one.
  auto pitched = ClipShaper::Cut(Constant(0.5f, kRate / 2, kRate), {.pitch = 12, .startMs = 100});
  // The clip passed in is already pitched and has 24000 frames; 2400 go, leaving 21600.
  EXPECT_EQ((*pitched)->frames(), kRate / 2 - kRate / 20);

  auto decayed = ClipShaper::Cut(sound, {.decayMs = 200});
  // The fade comes after the 9600 frames of decay time, so frame 9599 still has full level.
  EXPECT_EQ((*decayed)->frames(), kRate / 5 + static_cast<int>(ClipShaper::kDecayFadeSeconds * kRate));
  EXPECT_FLOAT_EQ((*decayed)->data()[kRate / 5 - 1], 0.5f);
  EXPECT_LT((*decayed)->data()[(*decayed)->frames() - 1], 0.01f);
  auto loop = ClipShaper::Cut(sound, {.decayMs = 200}, false);
  EXPECT_EQ(*loop, sound) << "a loop's decay is its voice's, not its clip's";

  for (int pan : {-100, -50, 0, 30, 100}) {
    SCOPED_TRACE(pan);
    float left = 0, right = 0;
    ClipShaper::PanGains(pan, left, right);
    // The squares sum to 2 rather than 1, so equal gains at the centre are both 1.
    EXPECT_NEAR(left * left + right * right, 2.0f, 1e-5f);
    auto panned = ClipShaper::Cut(sound, {.pan = pan});
    ASSERT_TRUE(panned);
    if (pan == 0) {
      EXPECT_EQ(*panned, sound);
      continue;
    }
    EXPECT_EQ((*panned)->channels(), 2);
    // Panning alone adds no fade, so frame 0 already has its full level.
    EXPECT_FLOAT_EQ((*panned)->data()[0], 0.5f * left);
    EXPECT_FLOAT_EQ((*panned)->data()[1], 0.5f * right);
  }
  float left = 0, right = 0;
  ClipShaper::PanGains(-100, left, right);
  EXPECT_NEAR(right, 0.0f, 1e-6f);
}

}  // namespace
}  // namespace dp
