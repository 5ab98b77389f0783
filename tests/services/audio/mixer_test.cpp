#include "services/audio/mixer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "services/audio/audio_clip.h"
#include "services/audio/audio_test_files.h"
#include "services/log/log.h"

namespace dp {
namespace {

constexpr int kRate = 48000;

std::shared_ptr<const AudioClip> Clip(std::vector<float> samples, int channels = 1, int rate = kRate) {
  auto clip = AudioClip::FromSamples(std::move(samples), channels, rate);
  EXPECT_TRUE(clip) << clip.error().message;
  return *clip;
}

// A mono clip whose first frame is 1 and the rest silent: the sample where it
// lands in the output is where its voice started.
std::shared_ptr<const AudioClip> Click(int frames = 8) {
  std::vector<float> samples(frames, 0.0f);
  samples[0] = 1.0f;
  return Clip(std::move(samples));
}

std::shared_ptr<const AudioClip> Constant(int frames, float value, int rate = kRate) {
  return Clip(std::vector<float>(frames, value), 1, rate);
}

std::int64_t NsAt(std::int64_t sample) { return std::llround(static_cast<double>(sample) * 1e9 / kRate); }

// Renders frames in device-sized blocks, each stamped as a device would stamp
// it: at the wall time of its first sample. Returns the left channel.
std::vector<float> Render(Mixer& mixer, std::int64_t& now, int frames, int block) {
  std::vector<float> left;
  std::vector<float> buffer(static_cast<std::size_t>(block) * 2);
  for (int done = 0; done < frames; done += block) {
    now = NsAt(mixer.RenderedFrames());
    mixer.RenderOnAudioThread(buffer.data(), block, now);
    for (int i = 0; i < block; ++i) left.push_back(buffer[2 * i]);
  }
  now = NsAt(mixer.RenderedFrames());
  return left;
}

MixerCommand Start(std::uint64_t tag, bool loop = false, float gain = 1.0f) {
  return MixerCommand{.kind = MixerCommand::Kind::Start, .loop = loop, .tag = tag, .gain = gain};
}

struct TimingCase {
  int block;
  int offsetInBlock;  // where, in the block being heard, the request is made
};

class MixerTimingTest : public ::testing::TestWithParam<TimingCase> {};

TEST_P(MixerTimingTest, VoiceStartsAtRequestTimePlusFixedDelay) {
  const auto [block, offset] = GetParam();
  Mixer mixer({.sampleRate = kRate, .bufferFrames = block});
  std::int64_t now = 0;
  mixer.SetClock([&] { return now; });
  ASSERT_EQ(mixer.fixedDelayFrames(), block);
  Render(mixer, now, 4 * block, block);

  // The request is made while the block that started at 4 * block is playing.
  const std::int64_t requested = 3 * block + offset;
  mixer.MainChannel().Send(Start(1), Click(), NsAt(requested));
  const auto out = Render(mixer, now, 4 * block, block);
  std::int64_t heard = -1;
  for (std::size_t i = 0; i < out.size() && heard < 0; ++i)
    if (out[i] != 0.0f) heard = 4 * block + static_cast<std::int64_t>(i);
  EXPECT_NEAR(static_cast<double>(heard), static_cast<double>(requested + block), 1.0);
}

INSTANTIATE_TEST_SUITE_P(Blocks, MixerTimingTest,
                         ::testing::Values(TimingCase{64, 0}, TimingCase{64, 63}, TimingCase{128, 17},
                                           TimingCase{256, 0}, TimingCase{256, 255}, TimingCase{512, 300},
                                           TimingCase{1024, 1}, TimingCase{1024, 1023}),
                         [](const auto& info) {
                           return std::to_string(info.param.block) + "_" + std::to_string(info.param.offsetInBlock);
                         });

TEST(Mixer, NextBufferStartIgnoresRequestTime) {
  // The placement is what keeps rhythm: without it, two taps a few samples
  // apart in one period land on the same sample.
  Mixer mixer({.sampleRate = kRate, .bufferFrames = 256, .startAtNextBuffer = true});
  std::int64_t now = 0;
  mixer.SetClock([&] { return now; });
  Render(mixer, now, 512, 256);
  mixer.MainChannel().Send(Start(1), Click(), NsAt(300));
  mixer.MainChannel().Send(Start(1), Click(), NsAt(400));
  const auto out = Render(mixer, now, 256, 256);
  EXPECT_FLOAT_EQ(out[0], 1.0f);  // both clicks on the first sample, summed and clipped
  EXPECT_EQ(std::count_if(out.begin(), out.end(), [](float s) { return s != 0; }), 1);
}

TEST(Mixer, PullModeIsDeterministicOnItsSampleClock) {
  // Between renders the sample clock stands still, so a request lands at the
  // current sample plus the fixed delay.
  Mixer mixer({.sampleRate = kRate, .bufferFrames = 128});
  std::vector<float> out(960 * 2);
  mixer.RenderFrames(out.data(), 960);
  mixer.MainChannel().Send(Start(1), Click());
  mixer.RenderFrames(out.data(), 960);
  for (int i = 0; i < 960; ++i) EXPECT_EQ(out[2 * i], i == 128 ? 1.0f : 0.0f) << i;
}

TEST(Mixer, OneShotsOverlapAndSum) {
  Mixer mixer({.sampleRate = kRate, .bufferFrames = 64});
  std::int64_t now = 0;
  mixer.SetClock([&] { return now; });
  mixer.MainChannel().Send(Start(1, false, 0.25f), Constant(200, 1.0f), NsAt(0));
  mixer.MainChannel().Send(Start(1, false, 0.5f), Constant(200, 1.0f), NsAt(100));
  const auto out = Render(mixer, now, 512, 64);
  EXPECT_FLOAT_EQ(out[64 + 50], 0.25f);   // first alone
  EXPECT_FLOAT_EQ(out[164 + 10], 0.75f);  // both
  EXPECT_FLOAT_EQ(out[264 + 10], 0.5f);   // first done, second rings on
  EXPECT_FLOAT_EQ(out[364 + 10], 0.0f);   // both done
  mixer.MainChannel().Collect();
  EXPECT_EQ(mixer.MainChannel().VoicesOfTag(1), 0);
  EXPECT_EQ(mixer.MainChannel().RetainedClips(), 0u);  // the graveyard let both clips go
}

TEST(Mixer, LoopRepeatsSeamlesslyUntilStopped) {
  Mixer mixer({.sampleRate = kRate, .bufferFrames = 64});
  std::int64_t now = 0;
  mixer.SetClock([&] { return now; });
  // A ramp of 37 frames: a seam shows as a repeated or skipped value.
  std::vector<float> ramp(37);
  for (int i = 0; i < 37; ++i) ramp[i] = static_cast<float>(i + 1) / 64.0f;
  mixer.MainChannel().Send(Start(7, true), Clip(ramp), NsAt(0));
  const auto out = Render(mixer, now, 64 * 20, 64);
  for (int i = 64; i < 64 * 20; ++i) ASSERT_FLOAT_EQ(out[i], ramp[(i - 64) % 37]) << i;

  mixer.MainChannel().Send(MixerCommand{.kind = MixerCommand::Kind::Stop, .tag = 7}, nullptr, now);
  const auto after = Render(mixer, now, 256, 64);
  EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](float s) { return s == 0; }));
}

TEST(Mixer, StopByTagSilencesOnlyThatTag) {
  Mixer mixer({.sampleRate = kRate, .bufferFrames = 64});
  std::int64_t now = 0;
  mixer.SetClock([&] { return now; });
  mixer.MainChannel().Send(Start(1, true, 0.25f), Constant(50, 1.0f), NsAt(0));
  mixer.MainChannel().Send(Start(1, false, 0.25f), Constant(5000, 1.0f), NsAt(0));
  mixer.MainChannel().Send(Start(2, true, 0.125f), Constant(50, 1.0f), NsAt(0));
  auto out = Render(mixer, now, 256, 64);
  EXPECT_FLOAT_EQ(out[200], 0.625f);
  mixer.MainChannel().Send(MixerCommand{.kind = MixerCommand::Kind::Stop, .tag = 1}, nullptr, now);
  mixer.MainChannel().Send(MixerCommand{.kind = MixerCommand::Kind::Stop, .tag = 99}, nullptr, now);  // harmless
  out = Render(mixer, now, 256, 64);
  for (float s : out) ASSERT_FLOAT_EQ(s, 0.125f);
  mixer.MainChannel().Collect();
  EXPECT_EQ(mixer.MainChannel().VoicesOfTag(1), 0);
  EXPECT_EQ(mixer.MainChannel().VoicesOfTag(2), 1);
}

TEST(Mixer, ClipAtAnotherRateKeepsItsDurationAndPitch) {
  // A 441 Hz tone of one second at 44.1 kHz must last one second at 48 kHz and
  // still cross zero 882 times.
  Mixer mixer({.sampleRate = kRate, .bufferFrames = 256});
  auto tone = Clip(test::Sine(44100, 1, 44100, 441.0), 1, 44100);
  mixer.MainChannel().Send(Start(1), tone);
  std::vector<float> out(kRate * 2 * 2);
  mixer.RenderFrames(out.data(), kRate * 2);
  int last = -1;
  int crossings = 0;
  for (int i = 1; i < kRate * 2; ++i) {
    if (out[2 * i] != 0.0f) last = i;
    if ((out[2 * i - 2] < 0) != (out[2 * i] < 0)) ++crossings;
  }
  EXPECT_NEAR(last - 256, kRate, 2);
  EXPECT_NEAR(crossings, 882, 2);
}

TEST(Mixer, VolumePositionAndLoopApplyToTheTaggedPrimaryVoice) {
  Mixer mixer({.sampleRate = kRate, .bufferFrames = 64});
  std::int64_t now = 0;
  mixer.SetClock([&] { return now; });
  std::vector<float> ramp(1000);
  for (int i = 0; i < 1000; ++i) ramp[i] = static_cast<float>(i) / 1000.0f;
  auto command = Start(3, true);
  command.primary = true;
  mixer.MainChannel().Send(command, Clip(ramp), NsAt(0));
  Render(mixer, now, 512, 64);
  mixer.MainChannel().Send(MixerCommand{.kind = MixerCommand::Kind::SetPosition, .tag = 3, .position = 500}, nullptr,
                           now);
  mixer.MainChannel().Send(MixerCommand{.kind = MixerCommand::Kind::SetVolume, .tag = 3, .sourceGain = 0.5f}, nullptr,
                           now);
  mixer.MainChannel().Send(MixerCommand{.kind = MixerCommand::Kind::SetLoop, .loop = false, .tag = 3}, nullptr, now);
  auto out = Render(mixer, now, 64, 64);
  EXPECT_FLOAT_EQ(out[0], 0.25f);
  EXPECT_FLOAT_EQ(out[10], 0.255f);
  out = Render(mixer, now, 1024, 64);
  EXPECT_FLOAT_EQ(out[1023], 0.0f);  // no longer looping: it played out
}

TEST(Mixer, CaptureWritesEverythingRendered) {
  test::TempFolder folder;
  const std::string path = folder.File("capture.wav");
  Mixer mixer({.sampleRate = kRate, .bufferFrames = 128});
  ASSERT_TRUE(mixer.StartCapture(path));
  mixer.MainChannel().Send(Start(1), Constant(1000, 0.5f));
  std::vector<float> out(960 * 2);
  for (int i = 0; i < 5; ++i) mixer.RenderFrames(out.data(), 960);
  ASSERT_TRUE(mixer.StopCapture());
  auto captured = AudioClip::Decode(path);
  ASSERT_TRUE(captured) << captured.error().message;
  EXPECT_EQ((*captured)->frames(), 4800);
  EXPECT_EQ((*captured)->channels(), 2);
  EXPECT_FLOAT_EQ((*captured)->samples()[2 * 127], 0.0f);
  EXPECT_FLOAT_EQ((*captured)->samples()[2 * 128], 0.5f);
  EXPECT_FLOAT_EQ((*captured)->samples()[2 * 1127], 0.5f);
  EXPECT_FLOAT_EQ((*captured)->samples()[2 * 1128], 0.0f);
}

TEST(Mixer, RunsWithoutASoundCard) {
  // The dummy driver stands in for a device in tests; an unknown driver fails
  // the way a machine without a sound card does.
  ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  LogCapture log;
  Mixer mixer;
  EXPECT_FALSE(mixer.OpenDevice());
  EXPECT_FALSE(mixer.HasDevice());
  EXPECT_TRUE(log.Has(LogLevel::Warning, "No audio device"));
  mixer.MainChannel().Send(Start(1), Constant(10, 1.0f));
  mixer.Update();  // still works: no crash, and the request is taken in time
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
}

TEST(Mixer, OpensTheDummyDevice) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  Mixer mixer;
  ASSERT_TRUE(mixer.OpenDevice());
  EXPECT_TRUE(mixer.HasDevice());
  EXPECT_GE(mixer.sampleRate(), AudioClip::kMinRate);
}

}  // namespace
}  // namespace dp
