// The mixer on an audio output that the test renders and unplugs at will.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "services/audio/audio_clip.h"
#include "services/audio/audio_output.h"
#include "services/audio/mixer.h"
#include "services/audio/mixer_stream.h"
#include "services/log/log.h"

namespace dp {
namespace {

constexpr int kRate = 48000;

// An output whose callbacks run when the test calls Pump, and which can be
// unplugged and plugged back in. It chooses its own buffer size, as real
// devices may.
class FakeOutput : public AudioOutput {
 public:
  struct State {
    std::vector<std::string> names{"Speakers", "USB Headset"};
    int bufferFrames = 512;
    int latencyFrames = 0;
    bool isPlugged = true;
    bool isLost = false;
    int opens = 0;
    std::string openedName;
    bool wasRateChangeAllowed = false;
  };
  explicit FakeOutput(State& state) : state_(state) {}

  std::vector<std::string> DeviceNames() override {
    return state_.isPlugged ? state_.names : std::vector<std::string>{"Speakers"};
  }
  Result<Format> Open(const std::string& name, Format wanted, bool allowRateChange, Render render,
                      void* user) override {
    if (!name.empty() && std::find(DeviceNames().begin(), DeviceNames().end(), name) == DeviceNames().end())
      return Fail("no device " + name);
    ++state_.opens;
    state_.openedName = name;
    state_.wasRateChangeAllowed = allowRateChange;
    state_.isLost = false;
    render_ = render;
    user_ = user;
    isOpen_ = true;
    return Format{
        .sampleRate = wanted.sampleRate, .bufferFrames = state_.bufferFrames, .latencyFrames = state_.latencyFrames};
  }
  void Start() override {}
  void Close() override { isOpen_ = false; }
  bool IsOpen() const override { return isOpen_; }
  bool IsLost() override { return isOpen_ && state_.isLost; }

  // One device callback; false when the device is not open.
  bool Pump(std::vector<float>& out) {
    if (!isOpen_) return false;
    out.assign(static_cast<std::size_t>(state_.bufferFrames) * 2, 0.0f);
    // The callback runs on the test's own thread and has returned before Pump does, so out can be
    // read at once.
    render_(user_, out.data(), state_.bufferFrames);
    return true;
  }

 private:
  State& state_;
  Render render_ = nullptr;
  void* user_ = nullptr;
  bool isOpen_ = false;
};

class MixerDeviceTest : public ::testing::Test {
 protected:
  MixerDeviceTest() {
    auto output = std::make_unique<FakeOutput>(state);
    // Taken before the move, since the mixer owns the output from then on and the test still needs
    // to pump it.
    fake = output.get();
    mixer = std::make_unique<Mixer>(MixerConfig{.sampleRate = kRate, .bufferFrames = 256}, std::move(output));
  }
  void Open(const std::string& name) {
    // A failed ASSERT_TRUE leaves only this helper, not the test that called it. The clock reads
    // now, in nanoseconds, so a test moves time on by adding to it.
    ASSERT_TRUE(mixer->OpenDevice(name));
    mixer->SetClock([this] { return now; });
  }

  // Declared before mixer so that it is destroyed after it: the output inside the mixer holds a
  // reference to it.
  FakeOutput::State state;
  FakeOutput* fake = nullptr;
  std::unique_ptr<Mixer> mixer;
  std::int64_t now = 0;
  LogCapture log;
};

TEST_F(MixerDeviceTest, TheFixedDelayFollowsTheBufferTheDeviceChose) {
  Open("USB Headset");
  EXPECT_EQ(state.openedName, "USB Headset");
  EXPECT_EQ(mixer->bufferFrames(), 512);
  // 512 from the device plus a look-ahead of 64 gives the 576 in the log; the configured 256 would
  // have given 320.
  EXPECT_EQ(mixer->fixedDelayFrames(), 512 + MasterBus::kLookAheadFrames);
  EXPECT_TRUE(log.Has(LogLevel::Information, "fixed delay 576 frames"));
}

// A server that reports its playback latency (JACK does): the delay the mixer
// gives out is when a sound is heard, while the sound still goes into the
// stream one buffer and the look-ahead after its request, not later.
TEST_F(MixerDeviceTest, AReportedLatencyIsPartOfTheFixedDelayButNotOfThePlacement) {
  state.latencyFrames = 300;
  Open("USB Headset");
  EXPECT_EQ(mixer->outputLatencyFrames(), 300);
  EXPECT_EQ(mixer->fixedDelayFrames(), 512 + MasterBus::kLookAheadFrames + 300);
  EXPECT_TRUE(log.Has(LogLevel::Information, "output latency 300 frames, fixed delay 876 frames"));

  std::vector<float> block;
  std::vector<float> stream;
  ASSERT_TRUE(fake->Pump(block));
  stream.insert(stream.end(), block.begin(), block.end());
  // At the time the first block began, so at its sample 0.
  const std::int64_t requestedAt = now;
  mixer->MainChannel().Send(MixerCommand{.kind = MixerCommand::Kind::Start, .tag = 1},
                            *AudioClip::FromSamples(std::vector<float>(kRate / 10, 0.25f), 1, kRate), requestedAt);
  for (int i = 0; i < 4; ++i) {
    now += 512LL * 1'000'000'000 / kRate;
    ASSERT_TRUE(fake->Pump(block));
    stream.insert(stream.end(), block.begin(), block.end());
  }
  long onset = -1;
  for (std::size_t i = 0; i < stream.size(); i += 2) {
    if (stream[i] != 0.0f) {
      onset = static_cast<long>(i / 2);
      break;
    }
  }
  EXPECT_EQ(onset, 512 + MasterBus::kLookAheadFrames);
}

TEST_F(MixerDeviceTest, ADeviceThatGoesAwayIsLoggedPlaysOnSilentlyAndIsReopenedWhenItIsBack) {
  Open("USB Headset");
  std::vector<float> block;
  ASSERT_TRUE(fake->Pump(block));

  // Unplugged while a long sound plays.
  mixer->MainChannel().Send(MixerCommand{.kind = MixerCommand::Kind::Start, .tag = 1},
                            *AudioClip::FromSamples(std::vector<float>(kRate / 2, 0.25f), 1, kRate), now);
  // Two separate signs of the unplugging: the name leaves the device list, and the open output
  // reports itself lost.
  state.isPlugged = false;
  state.isLost = true;
  mixer->Update();
  EXPECT_TRUE(log.Has(LogLevel::Warning, "Audio device \"USB Headset\" went away"));
  EXPECT_FALSE(mixer->HasDevice());
  // Pump fails only on a closed output, so this shows that the mixer closed it.
  EXPECT_FALSE(fake->Pump(block));

  // Without it the mix goes on in silence, so the sound still ends in time.
  for (int step = 0; step < 40; ++step) {
    // 40 steps of 20 ms are 800 ms, enough for the half-second sound to run out.
    now += 20'000'000;
    mixer->Update();
  }
  mixer->MainChannel().Collect();
  EXPECT_EQ(mixer->MainChannel().VoicesOfTag(1), 0);
  EXPECT_EQ(state.opens, 1) << "reopened while the device was not there";

  // Plugged back in: found within a second, opened at the same rate.
  state.isPlugged = true;
  // Allows up to 60 steps of 20 ms, 1.2 s, and stops at the first step that finds the device.
  for (int step = 0; step < 60 && !mixer->HasDevice(); ++step) {
    now += 20'000'000;
    mixer->Update();
  }
  EXPECT_TRUE(mixer->HasDevice());
  EXPECT_EQ(state.opens, 2);
  // Each successful open overwrites this flag, so it speaks for the reopening.
  EXPECT_FALSE(state.wasRateChangeAllowed);
  EXPECT_TRUE(log.Has(LogLevel::Information, "Audio device \"USB Headset\" is back"));
  mixer->MainChannel().Send(MixerCommand{.kind = MixerCommand::Kind::Start, .tag = 2},
                            *AudioClip::FromSamples(std::vector<float>(kRate / 2, 0.25f), 1, kRate), now);
  // Four blocks of 512 are 2048 frames, well past the fixed delay of 576. A remnant of the first
  // sound would add to this one and give 0.5 instead of 0.25.
  float loudest = 0.0f;
  for (int i = 0; i < 4 && fake->Pump(block); ++i)
    for (float s : block) loudest = std::max(loudest, s);
  EXPECT_FLOAT_EQ(loudest, 0.25f) << "the device came back but plays nothing";
}

// Music as the mixer will get it: a stream that renders its own frames.
class ConstantStream : public MixerStream {
 public:
  explicit ConstantStream(float level) : level_(level) {}
  void MixOnAudioThread(float* out, int frames, float gainFrom, float gainTo) override {
    for (int i = 0; i < frames; ++i) {
      // The i + 1 makes the last frame land exactly on gainTo, so the next block can carry on from
      // there without repeating a value. From 0 to 1 over four frames the gains are 0.25, 0.5,
      // 0.75 and 1.
      const float gain = gainFrom + (gainTo - gainFrom) * static_cast<float>(i + 1) / static_cast<float>(frames);
      out[2 * i] += level_ * gain;
      out[2 * i + 1] += level_ * gain;
    }
  }

 private:
  float level_;
};

TEST(MixerStreams, AStreamMixesUnderThePadsAtTheMusicVolumeThroughTheMasterBus) {
  Mixer mixer({.sampleRate = kRate, .bufferFrames = 128});
  auto stream = std::make_shared<ConstantStream>(0.8f);
  std::weak_ptr<ConstantStream> watch = stream;
  ASSERT_TRUE(mixer.AttachStream(stream));
  // With the test's own reference gone, watch expires as soon as the mixer lets go of the stream.
  stream.reset();
  mixer.SetMusicVolume(0.5f);
  std::vector<float> out(2 * 1024);
  mixer.RenderFrames(out.data(), 1024);
  mixer.RenderFrames(out.data(), 1024);
  // Read in the second render, at frame 2024 overall, when the delay and the change of volume are
  // over: 0.8 * 0.5 = 0.4.
  EXPECT_FLOAT_EQ(out[2 * 1000], 0.4f);

  // A full-gain pad over it: the sum would pass full scale, the bus keeps it under.
  mixer.MainChannel().Send(MixerCommand{.kind = MixerCommand::Kind::Start, .tag = 1},
                           *AudioClip::FromSamples(std::vector<float>(2000, 0.891f), 1, kRate));
  // The sum is 0.4 + 0.891 = 1.291. Four renders of 1024 frames cover the whole 2000-frame pad,
  // and the lower bound catches a bus that turns down too far.
  float loudest = 0.0f;
  for (int i = 0; i < 4; ++i) {
    mixer.RenderFrames(out.data(), 1024);
    for (float s : out) loudest = std::max(loudest, s);
  }
  EXPECT_LE(loudest, MasterBus::kCeiling);
  EXPECT_GT(loudest, 0.9f * MasterBus::kCeiling);

  // The locked pointer lasts until the end of this statement, so it covers the call but does not
  // keep the stream alive for the check below.
  mixer.DetachStream(watch.lock().get());
  mixer.Update();
  EXPECT_TRUE(watch.expired()) << "a detached stream is let go once no block can be inside it";
  // Each render reuses out, so only the last 1024 of 40960 frames are checked, long after anything
  // still on its way has played.
  for (int i = 0; i < 40; ++i) mixer.RenderFrames(out.data(), 1024);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float s) { return s == 0.0f; }));
}

}  // namespace
}  // namespace dp
