#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "board/logic_drum_audio.h"
#include "board_audio/wav_fixtures.h"
#include "services/audio/mixer.h"
#include "services/bridge/recording_bridge.h"
#include "services/device/device.h"
#include "services/engine/engine.h"
#include "services/log/log.h"

namespace dp {
namespace {

constexpr int kRate = 48000;
constexpr int kBlock = 128;
// From a call to its sound: one buffer and the master bus's look-ahead.
constexpr int kDelay = kBlock + MasterBus::kLookAheadFrames;

// In the development editor the player decodes the WAV files itself and plays
// them on engine audio sources; the mixer is pulled block by block so the test
// can look at the samples.
class PreviewModeTest : public ::testing::Test {
 protected:
  PreviewModeTest() {
    Device::Instance().SetFacts(DeviceFacts{.runMode = RunMode::Preview});
    Mixer::SetCurrent(&mixer);
    Bridge::SetCurrent(bridge);
    player = &engine.Screen().AddChild("DrumAudio").Add<LogicDrumAudio>();
  }
  ~PreviewModeTest() override {
    Bridge::SetCurrent(nullptr);
    Mixer::SetCurrent(nullptr);
    Device::Instance().SetFacts(DeviceFacts{});
  }

  // Loads and lets the decoded clip arrive.
  void Load(const std::string& path, const std::string& id, bool isLoop) {
    ASSERT_TRUE(player->LoadAudio(path, id, isLoop)) << path;
    engine.Step(0.02);
  }

  // The left channel of the next frames the mixer renders.
  std::vector<float> Render(int frames) {
    std::vector<float> out(static_cast<std::size_t>(frames) * 2);
    mixer.RenderFrames(out.data(), frames);
    mixer.Update();
    std::vector<float> left(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) left[static_cast<std::size_t>(i)] = out[2 * static_cast<std::size_t>(i)];
    return left;
  }

  // A stop is heard one fixed delay after the call and then fades out over the
  // mixer's fade: from there on, silence.
  bool FallsSilent() {
    const auto out = Render(2 * kDelay + mixer.fadeFrames());
    return IsSilent(std::vector<float>(out.begin() + kDelay + mixer.fadeFrames(), out.end()));
  }

  static bool IsSilent(const std::vector<float>& samples) {
    for (float s : samples) {
      if (s != 0.0f) return false;
    }
    return true;
  }

  Mixer mixer{{.sampleRate = kRate, .bufferFrames = kBlock}};
  Engine engine{{.isHeadless = true}};
  std::shared_ptr<RecordingBridge> bridge = std::make_shared<RecordingBridge>();
  test::SoundFolder folder;
  LogicDrumAudio* player = nullptr;
};

TEST_F(PreviewModeTest, OneShotsOverlapAtTheirGainAndNoJavaCallIsMade) {
  Load(folder.Constant("kick.wav", kRate, 0.25f, kRate), "pads_1_a0", false);
  Load(folder.Constant("snare.wav", kRate, 0.5f, kRate), "pads_1_a1", false);
  player->OneShot("pads_1_a0", 1.0f, false, mixer.NowNs());
  player->OneShot("pads_1_a0", 0.5f, false, mixer.NowNs());
  player->OneShot("pads_1_a1", 0.5f, false, mixer.NowNs());
  auto out = Render(2 * kDelay);
  EXPECT_FLOAT_EQ(out[kDelay - 1], 0.0f);
  EXPECT_FLOAT_EQ(out[kDelay + 5], 0.25f + 0.125f + 0.25f);
  EXPECT_TRUE(bridge->Calls().empty());
}

// Preview mode shapes a pad's sound too: panned hard left it is heard on the
// left only, at the constant-power gain, from its start on, and its decay
// ends it.
TEST_F(PreviewModeTest, APadsPanStartAndDecayShapeItsSound) {
  JsonItemPad pad;
  pad.pan = -100;
  pad.startMs = 10;
  pad.decayMs = 20;
  player->SetShaping("pads_1_a0", pad);
  Load(folder.Constant("kick.wav", kRate, 0.25f, kRate), "pads_1_a0", false);
  player->OneShot("pads_1_a0", 1.0f, false, mixer.NowNs());
  const int frames = kDelay + kRate / 10;
  std::vector<float> out(static_cast<std::size_t>(frames) * 2);
  mixer.RenderFrames(out.data(), frames);
  const auto at = [&](int frame, int channel) { return out[static_cast<std::size_t>(2 * (kDelay + frame) + channel)]; };
  // Past the 2 ms fade-in at the cut, before the decay.
  EXPECT_NEAR(at(kRate / 100, 0), 0.25f * std::sqrt(2.0f), 1e-3);
  float right = 0;
  for (int i = 0; i < kRate / 10; ++i) right = std::max(right, std::abs(at(i, 1)));
  EXPECT_EQ(right, 0.0f);
  // 20 ms of decay and its 10 ms fade: silent from 30 ms on.
  EXPECT_GT(std::abs(at(kRate * 19 / 1000, 0)), 0.2f);
  EXPECT_EQ(at(kRate * 31 / 1000, 0), 0.0f);
  EXPECT_LT(std::abs(at(kRate * 25 / 1000, 0)), 0.25f) << "the decay fades";
}

TEST_F(PreviewModeTest, TouchingAPlayingLoopRestartsItFromItsBeginningAtTheNewGain) {
  Load(folder.Ramp("loop.wav", 1000, kRate), "pads_1_b2", true);
  player->OneShot("pads_1_b2", 1.0f, true, mixer.NowNs());
  auto out = Render(kDelay + 600);
  EXPECT_FLOAT_EQ(out[kDelay], test::SoundFolder::RampAt(0));
  EXPECT_FLOAT_EQ(out[kDelay + 599], test::SoundFolder::RampAt(599));

  player->OneShot("pads_1_b2", 0.5f, true, mixer.NowNs());  // heard, like a tap, one fixed delay later
  out = Render(2 * kDelay);
  EXPECT_FLOAT_EQ(out[kDelay - 1], test::SoundFolder::RampAt(600 + kDelay - 1));
  EXPECT_FLOAT_EQ(out[kDelay], 0.5f * test::SoundFolder::RampAt(0));
  EXPECT_FLOAT_EQ(out[kDelay + 1], 0.5f * test::SoundFolder::RampAt(1));
  EXPECT_EQ(mixer.ActiveVoices(), 1);  // the same loop, not a second one over it

  out = Render(2000);  // and it goes on looping
  EXPECT_FLOAT_EQ(out[1999], 0.5f * test::SoundFolder::RampAt((kDelay + 1999) % 1000));

  player->StopAudio("pads_1_b2");
  EXPECT_TRUE(FallsSilent());
}

TEST_F(PreviewModeTest, AStrikeHandledLateSoundsAtItsArrivalPlusTheFixedDelay) {
  // Both strikes arrived at frame 20; the player gets to them at frame 60.
  Load(folder.Constant("kick.wav", kRate, 0.25f, kRate), "pads_1_a0", false);
  Load(folder.Constant("loop.wav", kRate, 0.5f, kRate), "pads_1_c4", true);
  const std::int64_t start = mixer.RenderedFrames();
  Render(60);
  const std::int64_t arrivalNs = std::llround(static_cast<double>(start + 20) * 1e9 / kRate);
  player->OneShot("pads_1_a0", 1.0f, false, arrivalNs);
  player->OneShot("pads_1_c4", 1.0f, true, arrivalNs);
  const auto out = Render(kDelay + 100);
  EXPECT_FLOAT_EQ(out[20 + kDelay - 60 - 1], 0.0f);
  EXPECT_FLOAT_EQ(out[20 + kDelay - 60], 0.75f);
}

TEST_F(PreviewModeTest, LoadingALoopIdAsAOneShotStopsAndDropsTheLoop) {
  Load(folder.Constant("loop.wav", 500, 0.25f, kRate), "pads_2_a0", true);
  player->OneShot("pads_2_a0", 1.0f, true, mixer.NowNs());
  EXPECT_FLOAT_EQ(Render(2 * kDelay)[kDelay + 5], 0.25f);

  Load(folder.Constant("hit.wav", kRate, 0.5f, kRate), "pads_2_a0", false);
  EXPECT_TRUE(FallsSilent());  // the loop was stopped
  EXPECT_EQ(mixer.ActiveVoices(), 0);

  player->OneShot("pads_2_a0", 1.0f, true, mixer.NowNs());  // no loop source any more
  EXPECT_TRUE(IsSilent(Render(2 * kDelay)));
  player->OneShot("pads_2_a0", 0.5f, false, mixer.NowNs());
  EXPECT_FLOAT_EQ(Render(2 * kDelay)[kDelay + 5], 0.25f);
}

TEST_F(PreviewModeTest, LoadingAOneShotIdAsALoopDropsTheOneShotClip) {
  Load(folder.Constant("hit.wav", kRate, 0.5f, kRate), "pads_2_a1", false);
  Load(folder.Constant("loop.wav", 500, 0.25f, kRate), "pads_2_a1", true);
  player->OneShot("pads_2_a1", 1.0f, false, mixer.NowNs());
  EXPECT_TRUE(IsSilent(Render(2 * kDelay)));
  player->OneShot("pads_2_a1", 1.0f, true, mixer.NowNs());
  EXPECT_FLOAT_EQ(Render(2 * kDelay)[kDelay + 5], 0.25f);
}

TEST_F(PreviewModeTest, AMissingFileIsRefusedAndChangesNothing) {
  Load(folder.Constant("hit.wav", kRate, 0.25f, kRate), "pads_1_c4", false);
  EXPECT_FALSE(player->LoadAudio(folder.File("gone.wav"), "pads_1_c4", true));
  EXPECT_EQ(engine.RunningTaskCount(), 0u);
  engine.Step(0.02);
  player->OneShot("pads_1_c4", 1.0f, true, mixer.NowNs());
  EXPECT_TRUE(IsSilent(Render(2 * kDelay)));
  player->OneShot("pads_1_c4", 1.0f, false, mixer.NowNs());
  EXPECT_FLOAT_EQ(Render(2 * kDelay)[kDelay + 5], 0.25f);
}

TEST_F(PreviewModeTest, AFileThatDoesNotDecodeIsLoggedAndLeavesTheIdSilent) {
  const std::string path = folder.Garbage("broken.wav");
  LogCapture log;
  Log::SetQuiet(true);
  EXPECT_TRUE(player->LoadAudio(path, "pads_1_a3", false));  // the file exists; decoding tells later
  engine.Step(0.02);
  Log::SetQuiet(false);
  EXPECT_TRUE(log.Has(LogLevel::Error, "Clip null file://" + path));
  player->OneShot("pads_1_a3", 1.0f, false, mixer.NowNs());
  player->OneShot("pads_1_a3", 1.0f, true, mixer.NowNs());
  EXPECT_TRUE(IsSilent(Render(2 * kDelay)));
}

TEST_F(PreviewModeTest, StoppingAnIdNeverLoadedIsHarmless) {
  player->StopAudio("pads_2_c4");
  Load(folder.Constant("loop.wav", 500, 0.25f, kRate), "pads_2_b0", true);
  player->OneShot("pads_2_b0", 1.0f, true, mixer.NowNs());
  player->StopAudio("pads_2_c4");  // only the one-shot source, which is quiet
  EXPECT_FLOAT_EQ(Render(2 * kDelay)[kDelay + 5], 0.25f);
}

TEST_F(PreviewModeTest, StoppingAOneShotPadSilencesEveryRingingOneShot) {
  Load(folder.Constant("a.wav", kRate, 0.25f, kRate), "pads_1_a0", false);
  Load(folder.Constant("b.wav", kRate, 0.25f, kRate), "pads_1_a1", false);
  player->OneShot("pads_1_a0", 1.0f, false, mixer.NowNs());
  player->OneShot("pads_1_a1", 1.0f, false, mixer.NowNs());
  EXPECT_FLOAT_EQ(Render(2 * kDelay)[kDelay + 5], 0.5f);
  player->StopAudio("pads_1_a0");
  EXPECT_TRUE(FallsSilent());
}

TEST_F(PreviewModeTest, ThePreviewPlaysAFileOnceAtFullVolume) {
  player->OneShootTest(folder.Constant("pick.wav", 300, 0.5f, kRate));
  engine.Step(0.02);
  auto out = Render(kDelay + 400);
  EXPECT_FLOAT_EQ(out[kDelay], 0.5f);
  EXPECT_FLOAT_EQ(out[kDelay + 299], 0.5f);
  EXPECT_FLOAT_EQ(out[kDelay + 300], 0.0f);
  player->OneShot("pick", 1.0f, false, mixer.NowNs());  // it was not loaded under any id
  EXPECT_TRUE(IsSilent(Render(2 * kDelay)));
}

TEST_F(PreviewModeTest, ClearingEmptiesTheStoreAndDropsLoadsStillOnTheirWay) {
  Load(folder.Constant("loop.wav", 500, 0.25f, kRate), "pads_1_a0", true);
  player->OneShot("pads_1_a0", 1.0f, true, mixer.NowNs());
  Render(2 * kDelay);
  ASSERT_TRUE(player->LoadAudio(folder.Constant("old.wav", kRate, 0.5f, kRate), "pads_1_a1", false));
  player->ClearClipData();
  engine.Step(0.02);  // the old kit's clip arrives after the clear
  EXPECT_TRUE(FallsSilent());
  player->OneShot("pads_1_a0", 1.0f, true, mixer.NowNs());
  player->OneShot("pads_1_a1", 1.0f, false, mixer.NowNs());
  EXPECT_TRUE(IsSilent(Render(2 * kDelay)));
}

}  // namespace
}  // namespace dp
