#include "services/audio/mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "services/audio/audio_clip.h"
#include "services/audio/audio_test_files.h"
#include "services/log/log.h"

namespace dp {
namespace {

constexpr int kRate = 48000;
// The master bus delays everything by its look-ahead, on top of the placement.
constexpr int kLook = MasterBus::kLookAheadFrames;

std::shared_ptr<const AudioClip> Clip(std::vector<float> samples, int channels = 1, int rate = kRate) {
  auto clip = AudioClip::FromSamples(std::move(samples), channels, rate);
  EXPECT_TRUE(clip) << clip.error().message;
  return *clip;
}

// A mono clip whose first frame is 0.5 and the rest silent: the sample where it
// lands in the output is where its voice started.
std::shared_ptr<const AudioClip> Click(int frames = 8) {
  std::vector<float> samples(frames, 0.0f);
  samples[0] = 0.5f;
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
  ASSERT_EQ(mixer.fixedDelayFrames(), block + kLook);
  Render(mixer, now, 4 * block, block);

  // The request is made while the block that started at 4 * block is playing.
  const std::int64_t requested = 3 * block + offset;
  mixer.MainChannel().Send(Start(1), Click(), NsAt(requested));
  const auto out = Render(mixer, now, 4 * block, block);
  std::int64_t heard = -1;
  for (std::size_t i = 0; i < out.size() && heard < 0; ++i)
    if (out[i] != 0.0f) heard = 4 * block + static_cast<std::int64_t>(i);
  EXPECT_NEAR(static_cast<double>(heard), static_cast<double>(requested + mixer.fixedDelayFrames()), 1.0);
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
  // Both clicks on the first sample, summed and limited rather than clipped.
  EXPECT_NEAR(out[kLook], MasterBus::kCeiling, 1e-5);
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
  for (int i = 0; i < 960; ++i) EXPECT_EQ(out[2 * i], i == 128 + kLook ? 0.5f : 0.0f) << i;
}

TEST(Mixer, OneShotsOverlapAndSum) {
  Mixer mixer({.sampleRate = kRate, .bufferFrames = 64});
  std::int64_t now = 0;
  mixer.SetClock([&] { return now; });
  mixer.MainChannel().Send(Start(1, false, 0.25f), Constant(200, 1.0f), NsAt(0));
  mixer.MainChannel().Send(Start(1, false, 0.5f), Constant(200, 1.0f), NsAt(100));
  const auto out = Render(mixer, now, 512, 64);
  EXPECT_FLOAT_EQ(out[kLook + 64 + 50], 0.25f);   // first alone
  EXPECT_FLOAT_EQ(out[kLook + 164 + 10], 0.75f);  // both
  EXPECT_FLOAT_EQ(out[kLook + 264 + 10], 0.5f);   // first done, second rings on
  EXPECT_FLOAT_EQ(out[kLook + 364 + 10], 0.0f);   // both done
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
  for (int i = 64 + kLook; i < 64 * 20; ++i) ASSERT_FLOAT_EQ(out[i], ramp[(i - 64 - kLook) % 37]) << i;

  mixer.MainChannel().Send(MixerCommand{.kind = MixerCommand::Kind::Stop, .tag = 7}, nullptr, now);
  const auto after = Render(mixer, now, 512, 64);
  // Heard up to the stop's own sample.
  EXPECT_FLOAT_EQ(after[63 + kLook], ramp[(64 * 20 - 64 - kLook + 63 + kLook) % 37]);
  EXPECT_TRUE(
      std::all_of(after.begin() + 64 + kLook + mixer.fadeFrames(), after.end(), [](float s) { return s == 0; }));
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
  out = Render(mixer, now, 512, 64);
  for (std::size_t i = 64 + kLook + mixer.fadeFrames(); i < out.size(); ++i) ASSERT_FLOAT_EQ(out[i], 0.125f) << i;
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
  EXPECT_NEAR(last - mixer.fixedDelayFrames(), kRate, 2);
  EXPECT_NEAR(crossings, 882, 2);
}

TEST(Mixer, AClipAtAnotherRateIsConvertedOnceForAllItsVoices) {
  Mixer mixer({.sampleRate = kRate, .bufferFrames = 64});
  auto clip = Clip(std::vector<float>(4410, 0.25f), 1, 44100);
  for (int i = 0; i < 3; ++i) mixer.MainChannel().Send(Start(1), clip);
  std::vector<float> out(2 * 256);
  mixer.RenderFrames(out.data(), 256);
  EXPECT_NEAR(out[2 * 200], 0.75f, 1e-3);
  mixer.MainChannel().Collect();
  EXPECT_EQ(mixer.MainChannel().VoicesOfTag(1), 3);
  EXPECT_EQ(mixer.MainChannel().RetainedClips(), 1u) << "each voice got a conversion of its own";
  clip.reset();
  for (int i = 0; i < 40; ++i) mixer.RenderFrames(out.data(), 256);
  mixer.MainChannel().Collect();
  EXPECT_EQ(mixer.MainChannel().RetainedClips(), 0u);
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
  auto out = Render(mixer, now, 256, 64);
  EXPECT_FLOAT_EQ(out[63 + kLook], 0.511f);  // all three act one fixed delay after their request, together
  EXPECT_FLOAT_EQ(out[64 + kLook], 0.25f);
  EXPECT_FLOAT_EQ(out[74 + kLook], 0.255f);
  out = Render(mixer, now, 1024, 64);
  EXPECT_FLOAT_EQ(out[1023], 0.0f);  // no longer looping: it played out
}

// A stop, like a start, acts at its request time plus the fixed delay, to the
// sample and whatever the block size; the voice then fades out.
class MixerStopTimingTest : public ::testing::TestWithParam<TimingCase> {
 protected:
  // A loop of constant level, sounding from well before the stop.
  void StartLoop(Mixer& mixer, std::int64_t& now, float level) {
    mixer.SetClock([&] { return now; });
    mixer.MainChannel().Send(Start(1, true), Constant(1000, level), 0);
    Render(mixer, now, 4 * GetParam().block, GetParam().block);
  }
};

TEST_P(MixerStopTimingTest, StopSilencesFromRequestTimePlusFixedDelayThenFades) {
  const auto [block, offset] = GetParam();
  Mixer mixer({.sampleRate = kRate, .bufferFrames = block});
  std::int64_t now = 0;
  StartLoop(mixer, now, 0.5f);
  const std::int64_t requested = 3 * block + offset;
  mixer.MainChannel().Send(MixerCommand{.kind = MixerCommand::Kind::Stop, .tag = 1}, nullptr, NsAt(requested));
  const auto out = Render(mixer, now, 6 * block, block);
  const std::int64_t stopAt = requested + mixer.fixedDelayFrames() - 4 * block;  // index into out
  const int fade = mixer.fadeFrames();
  std::int64_t firstQuieter = -1;
  for (std::size_t i = 0; i < out.size() && firstQuieter < 0; ++i)
    if (out[i] < 0.5f) firstQuieter = static_cast<std::int64_t>(i);
  EXPECT_NEAR(static_cast<double>(firstQuieter), static_cast<double>(stopAt), 1.0);
  ASSERT_LE(firstQuieter + fade, static_cast<std::int64_t>(out.size()));
  EXPECT_GT(out[firstQuieter + fade - 1], 0.0f);  // the fade lasts its full length
  EXPECT_TRUE(std::all_of(out.begin() + firstQuieter + fade, out.end(), [](float s) { return s == 0; }));
}

TEST_P(MixerStopTimingTest, StopAndStartOfATagAtOneTimeHandOverOnTheSameSample) {
  // A retriggered loop: the new voice's first sample is where the old one's
  // fade begins, with no gap and no overlap beyond the fade.
  const auto [block, offset] = GetParam();
  Mixer mixer({.sampleRate = kRate, .bufferFrames = block});
  std::int64_t now = 0;
  StartLoop(mixer, now, 0.5f);
  const std::int64_t requested = 3 * block + offset;
  mixer.MainChannel().Send(MixerCommand{.kind = MixerCommand::Kind::StopPrimary, .tag = 1}, nullptr,
                           NsAt(requested));  // this loop is no source's primary: left alone
  mixer.MainChannel().Send(MixerCommand{.kind = MixerCommand::Kind::Stop, .tag = 1}, nullptr, NsAt(requested));
  mixer.MainChannel().Send(Start(1, true, 0.25f), Constant(1000, 1.0f), NsAt(requested));
  const auto out = Render(mixer, now, 6 * block, block);
  const std::int64_t handover = requested + mixer.fixedDelayFrames() - 4 * block;
  const int fade = mixer.fadeFrames();
  for (std::int64_t i = 0; i < handover; ++i) ASSERT_FLOAT_EQ(out[i], 0.5f) << i;
  for (int k = 0; k < fade; ++k)
    ASSERT_NEAR(out[handover + k], 0.25f + 0.5f * static_cast<float>(fade - k) / static_cast<float>(fade + 1), 1e-6)
        << k;
  for (std::size_t i = handover + fade; i < out.size(); ++i) ASSERT_FLOAT_EQ(out[i], 0.25f) << i;
}

INSTANTIATE_TEST_SUITE_P(Blocks, MixerStopTimingTest,
                         ::testing::Values(TimingCase{64, 0}, TimingCase{64, 63}, TimingCase{128, 17},
                                           TimingCase{256, 0}, TimingCase{256, 255}, TimingCase{512, 300},
                                           TimingCase{1024, 1}),
                         [](const auto& info) {
                           return std::to_string(info.param.block) + "_" + std::to_string(info.param.offsetInBlock);
                         });

TEST(Mixer, AStoppedVoiceFadesToZeroWithoutAJump) {
  struct Case {
    const char* name;
    int channels;
    int rate;  // another rate than the mixer's goes through the resampler
  };
  for (const Case c : {Case{"mono", 1, kRate}, Case{"stereo", 2, kRate}, Case{"resampled", 1, 44100}}) {
    // The converter's filter leaves a trace of rounding on a constant.
    const float tolerance = c.rate == kRate ? 0.0f : 1e-4f;
    Mixer mixer({.sampleRate = kRate, .bufferFrames = 64});
    std::int64_t now = 0;
    mixer.SetClock([&] { return now; });
    mixer.MainChannel().Send(Start(1), Clip(std::vector<float>(20000 * c.channels, 0.8f), c.channels, c.rate), 0);
    Render(mixer, now, 256, 64);
    mixer.MainChannel().Send(MixerCommand{.kind = MixerCommand::Kind::Stop, .tag = 1}, nullptr, now);
    const auto out = Render(mixer, now, 512, 64);
    const int fade = mixer.fadeFrames();
    EXPECT_EQ(fade, std::lround(Mixer::kFadeSeconds * kRate)) << c.name;
    const float step = 0.8f / static_cast<float>(fade + 1);
    float largest = 0.0f;
    for (std::size_t i = 1; i < out.size(); ++i) largest = std::max(largest, std::abs(out[i] - out[i - 1]));
    EXPECT_LE(largest, step * 1.001f + tolerance) << c.name;
    EXPECT_NEAR(out[63 + kLook], 0.8f, tolerance + 1e-7f) << c.name;
    EXPECT_GT(out[64 + kLook + fade - 1], 0.0f) << c.name;
    EXPECT_EQ(out[64 + kLook + fade], 0.0f) << c.name;
  }
}

TEST(Mixer, AStopBeforeADelayedStartKeepsItSilent) {
  Mixer mixer({.sampleRate = kRate, .bufferFrames = 64});
  auto start = Start(1);
  start.extraDelayFrames = 1000;
  mixer.MainChannel().Send(start, Constant(100, 0.5f));
  mixer.MainChannel().Send(MixerCommand{.kind = MixerCommand::Kind::Stop, .tag = 1});
  std::vector<float> out(2048 * 2);
  mixer.RenderFrames(out.data(), 2048);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float s) { return s == 0; }));
  mixer.MainChannel().Collect();
  EXPECT_EQ(mixer.MainChannel().VoicesOfTag(1), 0);
}

TEST(Mixer, WithEveryVoiceBusyANewStartStealsTheOldestOneShot) {
  struct Case {
    const char* name;
    bool oneShots;  // false: every voice is a loop, so the oldest loop goes
  };
  for (const Case c : {Case{"one-shots and a loop", true}, Case{"only loops", false}}) {
    Mixer mixer({.sampleRate = kRate, .bufferFrames = 64});
    std::int64_t now = 0;
    mixer.SetClock([&] { return now; });
    // The oldest voice is a loop at 1/16; then the oldest one-shot (or the
    // second loop) at 1/8; the rest fill every voice at 1/1024.
    auto level = Constant(48000, 1.0f);
    mixer.MainChannel().Send(Start(1, true, 1.0f / 16), level, NsAt(0));
    mixer.MainChannel().Send(Start(2, !c.oneShots, 1.0f / 8), level, NsAt(1));
    for (int i = 2; i < Mixer::kVoices; ++i)
      mixer.MainChannel().Send(Start(3, !c.oneShots, 1.0f / 1024), level, NsAt(2));
    auto out = Render(mixer, now, 256, 64);
    ASSERT_EQ(mixer.ActiveVoices(), Mixer::kVoices);
    const float rest = 254.0f / 1024;
    EXPECT_FLOAT_EQ(out[200], 1.0f / 16 + 1.0f / 8 + rest) << c.name;

    mixer.MainChannel().Send(Start(4, false, 0.25f), level, now);
    out = Render(mixer, now, 512, 64);
    const int fade = mixer.fadeFrames();
    EXPECT_FLOAT_EQ(out[63 + kLook], 1.0f / 16 + 1.0f / 8 + rest) << c.name;
    EXPECT_GT(out[64 + kLook], out[63 + kLook]) << c.name;  // the new voice starts on its sample
    const float kept = c.oneShots ? 1.0f / 16 : 1.0f / 8;
    EXPECT_FLOAT_EQ(out[64 + kLook + fade], kept + rest + 0.25f) << c.name;
    mixer.MainChannel().Collect();
    EXPECT_EQ(mixer.MainChannel().VoicesOfTag(c.oneShots ? 2 : 1), 0) << c.name;
  }
}

TEST(Mixer, ABurstOfStartsBeyondTheSpareSlotsIsHeardAndLeaksNothing) {
  Mixer mixer({.sampleRate = kRate, .bufferFrames = 64});
  std::int64_t now = 0;
  mixer.SetClock([&] { return now; });
  auto fill = Constant(4800, 1.0f / 1024);
  for (int i = 0; i < Mixer::kVoices; ++i) mixer.MainChannel().Send(Start(1), fill, NsAt(0));
  Render(mixer, now, 128, 64);
  // More new starts at once than there are slots to fade the stolen ones in.
  for (int i = 0; i < Mixer::kFadeSlots + 40; ++i) mixer.MainChannel().Send(Start(2), fill, now);
  Render(mixer, now, 128, 64);
  mixer.MainChannel().Collect();
  EXPECT_EQ(mixer.MainChannel().VoicesOfTag(2), Mixer::kFadeSlots + 40);  // every new start got a voice
  Render(mixer, now, 9600, 64);
  mixer.MainChannel().Collect();
  EXPECT_EQ(mixer.ActiveVoices(), 0);
  EXPECT_EQ(mixer.MainChannel().VoicesOfTag(1), 0);
  EXPECT_EQ(mixer.MainChannel().VoicesOfTag(2), 0);
  EXPECT_EQ(mixer.MainChannel().RetainedClips(), 0u);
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
  const int heard = mixer.fixedDelayFrames();
  EXPECT_FLOAT_EQ((*captured)->samples()[2 * (heard - 1)], 0.0f);
  EXPECT_FLOAT_EQ((*captured)->samples()[2 * heard], 0.5f);
  EXPECT_FLOAT_EQ((*captured)->samples()[2 * (heard + 999)], 0.5f);
  EXPECT_FLOAT_EQ((*captured)->samples()[2 * (heard + 1000)], 0.0f);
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
