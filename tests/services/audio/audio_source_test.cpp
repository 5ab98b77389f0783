#include "services/audio/audio_source.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "services/audio/audio_clip.h"
#include "services/audio/mixer.h"

namespace dp {
namespace {

constexpr int kRate = 48000;
constexpr int kBlock = 128;
// From a call to its sound: the block and the master bus's look-ahead.
constexpr int kDelay = kBlock + MasterBus::kLookAheadFrames;

std::shared_ptr<const AudioClip> Constant(int frames, float value) {
  return *AudioClip::FromSamples(std::vector<float>(frames, value), 1, kRate);
}

std::shared_ptr<const AudioClip> Ramp(int frames) {
  std::vector<float> samples(frames);
  for (int i = 0; i < frames; ++i) samples[i] = 0.9f * static_cast<float>(i + 1) / static_cast<float>(frames);
  return *AudioClip::FromSamples(std::move(samples), 1, kRate);
}

// Preview mode plays through the current mixer in pull mode, one block a step.
class AudioSourceTest : public ::testing::Test {
 protected:
  AudioSourceTest() { Mixer::SetCurrent(&mixer_); }
  ~AudioSourceTest() override { Mixer::SetCurrent(nullptr); }

  std::vector<float> Step(int frames = kBlock) {
    std::vector<float> out(static_cast<std::size_t>(frames) * 2);
    mixer_.RenderFrames(out.data(), frames);
    mixer_.Update();
    std::vector<float> left(frames);
    for (int i = 0; i < frames; ++i) left[i] = out[2 * i];
    return left;
  }

  Mixer mixer_{{.sampleRate = kRate, .bufferFrames = kBlock}};
};

TEST_F(AudioSourceTest, OneShotsMixOverTheClipAndStopSilencesAll) {
  AudioSource source;
  source.SetClip(Constant(kRate, 0.25f));
  source.SetVolume(0.5f);
  source.Play();
  source.PlayOneShot(Constant(kRate, 0.4f), 0.5f);
  source.PlayOneShot(Constant(kRate, 0.4f), 1.0f);
  auto out = Step(2 * kBlock);
  EXPECT_FLOAT_EQ(out[kDelay + 5], 0.5f * (0.25f + 0.2f + 0.4f));
  EXPECT_TRUE(source.IsPlaying());

  source.SetVolume(1.0f);  // applies to the one-shots already ringing too, one fixed delay later
  out = Step(2 * kBlock);
  EXPECT_FLOAT_EQ(out[kDelay - 1], 0.425f);
  EXPECT_FLOAT_EQ(out[kDelay], 0.85f);

  source.Stop();  // heard, like a play, one fixed delay later, then faded out
  EXPECT_TRUE(source.IsPlaying());
  out = Step(2 * kBlock + mixer_.fadeFrames());
  EXPECT_FLOAT_EQ(out[kDelay - 1], 0.85f);
  EXPECT_TRUE(std::all_of(out.begin() + kDelay + mixer_.fadeFrames(), out.end(), [](float s) { return s == 0; }));
  EXPECT_FALSE(source.IsPlaying());
}

TEST_F(AudioSourceTest, SettingPositionToZeroRestartsALoop) {
  AudioSource source;
  auto ramp = Ramp(1000);
  source.SetClip(ramp);
  source.SetLoop(true);
  source.Play();
  Step(kBlock + 600);
  EXPECT_EQ(source.timeSamples(), 600);
  source.SetTimeSamples(0);
  EXPECT_EQ(source.timeSamples(), 0);  // what was asked, until the audio thread has it
  auto out = Step(2 * kBlock);         // it moves one fixed delay after the call
  EXPECT_FLOAT_EQ(out[kDelay - 1], ramp->samples()[(600 + kBlock - 1) % 1000]);
  EXPECT_FLOAT_EQ(out[kDelay], ramp->samples()[0]);
  EXPECT_FLOAT_EQ(out[kDelay + 1], ramp->samples()[1]);
  EXPECT_EQ(source.timeSamples(), kBlock);
  out = Step(2000);  // and it goes on looping
  EXPECT_FLOAT_EQ(out[1999], ramp->samples()[(kBlock + 1999 - MasterBus::kLookAheadFrames) % 1000]);
  EXPECT_TRUE(source.IsPlaying());
}

TEST_F(AudioSourceTest, PlayReplacesTheClipVoiceAndEndsOnItsOwn) {
  AudioSource source;
  source.SetClip(Constant(300, 0.4f));
  source.Play();
  Step();
  source.Play();  // restarts rather than doubling: the old voice fades out as the new one begins
  auto out = Step(3 * kBlock);
  EXPECT_FLOAT_EQ(out[kDelay + mixer_.fadeFrames()], 0.4f);
  Step(3 * kBlock);
  EXPECT_FALSE(source.IsPlaying());
  EXPECT_EQ(mixer_.MainChannel().RetainedClips(), 0u);
}

TEST_F(AudioSourceTest, PlayDelayedWaitsTheGivenTime) {
  AudioSource source;
  source.SetClip(Constant(100, 0.5f));
  source.PlayDelayed(0.01);  // 480 frames, on top of the fixed delay
  EXPECT_TRUE(source.IsPlaying());
  auto out = Step(1024);
  EXPECT_FLOAT_EQ(out[kDelay + 479], 0.0f);
  EXPECT_FLOAT_EQ(out[kDelay + 480], 0.5f);
}

TEST(AudioSourceWithoutMixer, DoesNothing) {
  Mixer::SetCurrent(nullptr);
  AudioSource source;
  source.SetClip(Constant(100, 0.5f));
  source.Play();
  source.PlayOneShot(Constant(100, 0.5f));
  EXPECT_FALSE(source.IsPlaying());
  source.Stop();
}

}  // namespace
}  // namespace dp
