#include "host/pad_player/desktop_pad_player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <vector>

#include "board_audio/wav_fixtures.h"
#include "services/audio/mixer.h"
#include "services/bridge/bridge_registry.h"
#include "services/engine/main_thread_queue.h"
#include "services/log/log.h"
#include "support/hostile_audio.h"
#include "support/watchdog.h"

namespace dp {
namespace {

constexpr const char* kClass = "org.example.pads.Player";
constexpr int kRate = 48000;
constexpr int kBlock = 128;
// From a call to its sound: one buffer and the master bus's look-ahead.
constexpr int kDelay = kBlock + MasterBus::kLookAheadFrames;

// The app's side of the bridge, on a mixer the test pulls block by block.
class DesktopPadPlayerTest : public ::testing::Test {
 protected:
  DesktopPadPlayerTest() {
    Mixer::SetCurrent(&mixer);
    RegisterDesktopPadPlayer(registry, kClass);
    javaClass = *registry.FindClass(kClass);
    EXPECT_TRUE(registry.CallVoid(javaClass, "Init", {JavaActivity{}}));
  }
  ~DesktopPadPlayerTest() override {
    registry.Unregister(kClass);
    Mixer::SetCurrent(nullptr);
  }

  bool Load(const std::string& path, const std::string& id) {
    auto loaded = registry.CallBool(javaClass, "LoadAudio", {JavaString{path}, id});
    EXPECT_TRUE(loaded) << loaded.error().message;
    MainThreadQueue::Instance().WaitForOpenWork();  // the decode's result arrives
    return loaded && *loaded;
  }
  void Call(const std::string& method, BridgeArgs args = {}) {
    auto done = registry.CallVoid(javaClass, method, args);
    EXPECT_TRUE(done) << method << ": " << done.error().message;
  }
  void Play(const std::string& id, float vol) { Call("Play", {id, vol}); }
  void PlayLoop(const std::string& id, float vol) { Call("PlayLoop", {id, vol}); }
  void Stop(const std::string& id) { Call("Stop", {id}); }

  std::vector<float> Render(int frames) {
    std::vector<float> out(static_cast<std::size_t>(frames) * 2);
    mixer.RenderFrames(out.data(), frames);
    mixer.Update();
    std::vector<float> left(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) left[static_cast<std::size_t>(i)] = out[2 * static_cast<std::size_t>(i)];
    return left;
  }
  static bool IsSilent(const std::vector<float>& samples) {
    for (float s : samples) {
      if (s != 0.0f) return false;
    }
    return true;
  }

  Mixer mixer{{.sampleRate = kRate, .bufferFrames = kBlock}};
  BridgeRegistry registry;
  JavaClass javaClass;
  test::SoundFolder folder;
};

TEST_F(DesktopPadPlayerTest, PlaysOverlapAndSumAtTheirGains) {
  ASSERT_TRUE(Load(folder.Constant("kick.wav", kRate, 0.25f, kRate), "pads_1_a0"));
  ASSERT_TRUE(Load(folder.Constant("snare.wav", kRate, 0.5f, kRate), "pads_1_a1"));
  Play("pads_1_a0", 1.0f);
  Play("pads_1_a0", 0.5f);
  Play("pads_1_a1", 0.5f);
  auto out = Render(2 * kDelay);
  EXPECT_FLOAT_EQ(out[kDelay + 5], 0.25f + 0.125f + 0.25f);
  EXPECT_EQ(mixer.ActiveVoices(), 3);
}

TEST_F(DesktopPadPlayerTest, ATapSoundsAtItsTimePlusTheFixedDelay) {
  ASSERT_TRUE(Load(folder.Constant("kick.wav", kRate, 0.25f, kRate), "pads_1_a0"));
  Render(50);
  Play("pads_1_a0", 1.0f);  // stamped at frame 50 of the mixer's clock
  auto out = Render(kDelay + 100);
  EXPECT_FLOAT_EQ(out[kDelay - 1], 0.0f);
  EXPECT_FLOAT_EQ(out[kDelay], 0.25f);
}

TEST_F(DesktopPadPlayerTest, AnInputHandledLateSoundsAtItsArrivalPlusTheFixedDelay) {
  // A MIDI note arrives at frame 20 and the main thread gets to it at frame 50:
  // both the one-shot and the loop it starts keep the arrival's place.
  ASSERT_TRUE(Load(folder.Constant("kick.wav", kRate, 0.25f, kRate), "pads_1_a0"));
  ASSERT_TRUE(Load(folder.Constant("loop.wav", kRate, 0.5f, kRate), "pads_1_c4"));
  Render(50);
  const std::int64_t arrivalNs = std::llround(20 * 1e9 / kRate);
  Call("Play", {std::string("pads_1_a0"), 1.0f, arrivalNs});
  Call("PlayLoop", {std::string("pads_1_c4"), 1.0f, arrivalNs});
  auto out = Render(kDelay + 100);
  EXPECT_FLOAT_EQ(out[20 + kDelay - 50 - 1], 0.0f);
  EXPECT_FLOAT_EQ(out[20 + kDelay - 50], 0.75f);
}

TEST_F(DesktopPadPlayerTest, AnArrivalThatIsNotALongIsRefused) {
  ASSERT_TRUE(Load(folder.Constant("kick.wav", kRate, 0.25f, kRate), "pads_1_a0"));
  for (const char* method : {"Play", "PlayLoop"}) {
    auto done = registry.CallVoid(javaClass, method, {std::string("pads_1_a0"), 1.0f, 20});
    ASSERT_FALSE(done) << method;
    EXPECT_NE(done.error().message.find("argument 3 must be a long"), std::string::npos) << done.error().message;
  }
  EXPECT_EQ(mixer.ActiveVoices(), 0);
}

TEST_F(DesktopPadPlayerTest, ALoopPlaysUntilStopAndRetriggeringRestartsIt) {
  ASSERT_TRUE(Load(folder.Ramp("loop.wav", 1000, kRate), "pads_2_b1"));
  PlayLoop("pads_2_b1", 1.0f);
  auto out = Render(kDelay + 2600);
  EXPECT_FLOAT_EQ(out[kDelay + 2599], test::SoundFolder::RampAt(599));  // third time round

  // The old loop sounds up to the new one's first sample and fades out over it.
  PlayLoop("pads_2_b1", 0.5f);
  out = Render(3 * kDelay);
  const int fade = mixer.fadeFrames();
  EXPECT_FLOAT_EQ(out[kDelay - 1], test::SoundFolder::RampAt(600 + kDelay - 1));
  EXPECT_GT(out[kDelay], 0.5f * test::SoundFolder::RampAt(0));
  EXPECT_FLOAT_EQ(out[kDelay + fade], 0.5f * test::SoundFolder::RampAt(fade));
  EXPECT_EQ(mixer.ActiveVoices(), 1);

  Stop("pads_2_b1");  // heard one fixed delay after the call, then faded
  out = Render(2 * kDelay + fade);
  EXPECT_FLOAT_EQ(out[kDelay - 1], 0.5f * test::SoundFolder::RampAt(2 * kDelay + kDelay - 1));
  EXPECT_TRUE(IsSilent(std::vector<float>(out.begin() + kDelay + fade, out.end())));
  EXPECT_EQ(mixer.ActiveVoices(), 0);
}

TEST_F(DesktopPadPlayerTest, StopSilencesOnlyThatId) {
  ASSERT_TRUE(Load(folder.Constant("loop.wav", 300, 0.125f, kRate), "pads_1_a0"));
  ASSERT_TRUE(Load(folder.Constant("hit.wav", kRate, 0.25f, kRate), "pads_1_a1"));
  PlayLoop("pads_1_a0", 1.0f);
  Play("pads_1_a0", 1.0f);
  Play("pads_1_a1", 1.0f);
  EXPECT_FLOAT_EQ(Render(2 * kDelay)[kDelay + 5], 0.125f + 0.125f + 0.25f);
  Stop("pads_1_a0");
  Stop("pads_2_c4");  // never loaded
  auto out = Render(3 * kDelay);
  EXPECT_FLOAT_EQ(out[kDelay + mixer.fadeFrames()], 0.25f);
  EXPECT_EQ(mixer.ActiveVoices(), 1);
}

TEST_F(DesktopPadPlayerTest, PlayTestPlaysAFileOnceWithoutLoadingIt) {
  const std::string path = folder.Constant("pick.wav", 300, 0.5f, kRate);
  Call("PlayTest", {JavaString{path}});
  MainThreadQueue::Instance().WaitForOpenWork();
  auto out = Render(kDelay + 400);
  EXPECT_FLOAT_EQ(out[kDelay], 0.5f);
  EXPECT_FLOAT_EQ(out[kDelay + 299], 0.5f);
  EXPECT_TRUE(IsSilent(std::vector<float>(out.begin() + kDelay + 300, out.end())));
  Play(path, 1.0f);
  Play("pick", 1.0f);
  EXPECT_TRUE(IsSilent(Render(2 * kDelay)));
}

TEST_F(DesktopPadPlayerTest, LoadAudioRefusesWhatItCannotPlay) {
  struct Case {
    const char* name;
    std::string path;
  };
  const std::vector<Case> cases = {
      {"missing file", folder.File("gone.wav")},
      {"not a sound", folder.Garbage("broken.wav")},
      {"a folder", folder.File("")},
  };
  ASSERT_TRUE(Load(folder.Constant("kick.wav", kRate, 0.25f, kRate), "pads_1_a0"));
  Log::SetQuiet(true);
  for (const Case& c : cases) EXPECT_FALSE(Load(c.path, "pads_1_a0")) << c.name;
  Log::SetQuiet(false);
  Play("pads_1_a0", 1.0f);  // the refused loads left the sound as it was
  EXPECT_FLOAT_EQ(Render(2 * kDelay)[kDelay + 5], 0.25f);
}

// The bridge call answers before the sound is decoded: the decode runs on a
// worker and its clip arrives through the main-thread queue.
TEST_F(DesktopPadPlayerTest, APadSoundsOnceItsClipHasArrived) {
  const std::string path = folder.Constant("kick.wav", kRate, 0.25f, kRate);
  auto loaded = registry.CallBool(javaClass, "LoadAudio", {JavaString{path}, std::string("pads_1_a0")});
  ASSERT_TRUE(loaded && *loaded);
  Play("pads_1_a0", 1.0f);  // before the clip is there: nothing
  EXPECT_TRUE(IsSilent(Render(2 * kDelay)));
  MainThreadQueue::Instance().WaitForOpenWork();
  Play("pads_1_a0", 1.0f);
  EXPECT_FLOAT_EQ(Render(2 * kDelay)[kDelay + 5], 0.25f);
}

// Files that once sent the decoder into an endless loop on the main thread:
// each is refused, and the kit's other sounds play.
TEST_F(DesktopPadPlayerTest, AFileThatCouldFreezeTheDecoderIsRefusedAndTheOthersPlay) {
  test::Watchdog watchdog("loading hostile pad sounds", std::chrono::seconds(20));
  ASSERT_TRUE(Load(folder.Constant("snare.wav", kRate, 0.5f, kRate), "pads_1_a1"));
  Log::SetQuiet(true);
  for (const auto& hostile : test::HostileAudioFiles()) {
    const std::string path = folder.File(std::string(hostile.name) + ".wav");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(hostile.bytes.data()), static_cast<std::streamsize>(hostile.bytes.size()));
    Load(path, "pads_1_a0");
  }
  Log::SetQuiet(false);
  Play("pads_1_a0", 1.0f);
  Play("pads_1_a1", 1.0f);
  EXPECT_FLOAT_EQ(Render(2 * kDelay)[kDelay + 5], 0.5f);
}

TEST_F(DesktopPadPlayerTest, LoadingAnIdAgainReplacesItsSoundWhileTheOldOneRingsOut) {
  ASSERT_TRUE(Load(folder.Constant("old.wav", 400, 0.25f, kRate), "pads_1_a0"));
  Play("pads_1_a0", 1.0f);
  Render(kDelay + 10);
  ASSERT_TRUE(Load(folder.Constant("new.wav", kRate, 0.5f, kRate), "pads_1_a0"));
  Play("pads_1_a0", 1.0f);
  auto out = Render(kDelay + 10);
  EXPECT_FLOAT_EQ(out[5], 0.25f);                  // the old sound plays on, still readable
  EXPECT_FLOAT_EQ(out[kDelay + 5], 0.25f + 0.5f);  // over the new one
  Render(400);
  EXPECT_EQ(mixer.MainChannel().RetainedClips(), 1u);  // the old clip was let go once it ended
}

TEST_F(DesktopPadPlayerTest, OnDestroyReleasesEverythingAndLaterCallsAreHarmless) {
  ASSERT_TRUE(Load(folder.Constant("loop.wav", 300, 0.25f, kRate), "pads_1_a0"));
  PlayLoop("pads_1_a0", 1.0f);
  Render(2 * kDelay);
  Call("OnDestroy");
  Render(2 * kDelay + mixer.fadeFrames());
  EXPECT_EQ(mixer.ActiveVoices(), 0);
  EXPECT_EQ(mixer.MainChannel().RetainedClips(), 0u);

  EXPECT_FALSE(Load(folder.Constant("kick.wav", kRate, 0.25f, kRate), "pads_1_a1"));
  Play("pads_1_a0", 1.0f);
  PlayLoop("pads_1_a0", 1.0f);
  Stop("pads_1_a0");
  Call("PlayTest", {JavaString{folder.File("kick.wav")}});
  Call("RestartAudioStream");
  Call("OnDestroy");
  EXPECT_TRUE(IsSilent(Render(2 * kDelay)));
}

TEST_F(DesktopPadPlayerTest, StreamCallsAreServedAndUnknownCallsAreErrors) {
  for (const char* method : {"RestartAudioStream", "StartAudioStream", "OnPause", "OnResume"}) Call(method);
  EXPECT_FALSE(registry.CallVoid(javaClass, "Vibrate"));
  EXPECT_FALSE(registry.CallVoid(javaClass, "Play", {std::string("pads_1_a0")}));   // no gain
  EXPECT_FALSE(registry.CallBool(javaClass, "LoadAudio", {JavaString{"/x.wav"}}));  // no id
}

}  // namespace
}  // namespace dp

namespace dp {
namespace {

// A pad loaded with its shaping, as the board sends it.
class ShapedPadPlayerTest : public DesktopPadPlayerTest {
 protected:
  bool LoadShaped(const std::string& path, const std::string& id, const std::string& shaping) {
    auto loaded = registry.CallBool(javaClass, "LoadAudio", {JavaString{path}, id, shaping});
    EXPECT_TRUE(loaded) << loaded.error().message;
    MainThreadQueue::Instance().WaitForOpenWork();
    return loaded && *loaded;
  }
  void Strike(const std::string& id, float strength) { Call("Play", {id, 1.0f, mixer.NowNs(), strength}); }
  // The level a strike rendered right now is heard at.
  float LevelOfStrike(const std::string& id, float strength) {
    Strike(id, strength);
    const auto out = Render(kDelay + 64);
    const float level = out[kDelay + 32];
    Call("Stop", {id});
    Render(2 * kDelay + mixer.fadeFrames());
    return level;
  }
};

// A strike of one pad of a choke number silences every other of that number,
// loops too, within the mixer's fade of its own sample; other numbers and the
// pad itself ring on.
TEST_F(ShapedPadPlayerTest, AChokeCutsTheOtherPadsOfItsNumberAtTheStrike) {
  ASSERT_TRUE(LoadShaped(folder.Constant("open.wav", kRate, 0.25f, kRate), "open", R"({"choke":1})"));
  ASSERT_TRUE(LoadShaped(folder.Constant("closed.wav", kRate, 0.125f, kRate), "closed", R"({"choke":1})"));
  ASSERT_TRUE(LoadShaped(folder.Constant("ride.wav", kRate, 0.0625f, kRate), "ride", R"({"choke":2})"));
  Call("PlayLoop", {std::string("open"), 1.0f});
  Call("Play", {std::string("ride"), 1.0f});
  Render(kDelay + 100);
  Call("Play", {std::string("closed"), 1.0f});
  const auto out = Render(kDelay + mixer.fadeFrames() + 100);
  EXPECT_FLOAT_EQ(out[kDelay - 1], 0.25f + 0.0625f) << "the open hat sounds up to the strike";
  EXPECT_FLOAT_EQ(out[kDelay + mixer.fadeFrames() + 10], 0.125f + 0.0625f) << "within the fade it is gone";
  EXPECT_LT(out[kDelay + mixer.fadeFrames() / 2], 0.25f + 0.125f + 0.0625f) << "and it fades, not cut";
}

// The last layer whose range holds the strength plays, at its gain; layers of
// one range take turns; below every range the pad's own sound plays.
TEST_F(ShapedPadPlayerTest, StrengthChoosesTheLayerAndOneRangeTakesTurns) {
  const std::string soft = folder.Constant("soft.wav", kRate, 0.1f, kRate);
  const std::string hardA = folder.Constant("hard_a.wav", kRate, 0.2f, kRate);
  const std::string hardB = folder.Constant("hard_b.wav", kRate, 0.3f, kRate);
  const std::string shaping = R"({"layers":[{"path":")" + soft + R"(","min":0.2,"max":0.6},{"path":")" + hardA +
                              R"(","min":0.5,"max":1,"gain":0.5},{"path":")" + hardB + R"(","min":0.5,"max":1}]})";
  ASSERT_TRUE(LoadShaped(folder.Constant("own.wav", kRate, 0.4f, kRate), "pad", shaping));
  // Strength scales nothing here: the gain is the call's, 1. Samples are 16-bit.
  constexpr float kStep = 1e-3f;
  EXPECT_NEAR(LevelOfStrike("pad", 0.3f), 0.1f, kStep) << "soft";
  EXPECT_NEAR(LevelOfStrike("pad", 0.55f), 0.1f, kStep) << "both ranges hold it: the last, hard_a at its gain 0.5";
  EXPECT_NEAR(LevelOfStrike("pad", 0.9f), 0.3f, kStep) << "hard_b's turn";
  EXPECT_NEAR(LevelOfStrike("pad", 1.0f), 0.1f, kStep) << "hard_a's turn again";
  EXPECT_NEAR(LevelOfStrike("pad", 0.9f), 0.3f, kStep);
  EXPECT_NEAR(LevelOfStrike("pad", 0.1f), 0.4f, kStep) << "no layer holds it: the pad's own sound";
  Call("Play", {std::string("pad"), 1.0f});  // the call of old: full strength
  EXPECT_NEAR(Render(kDelay + 64)[kDelay + 32], 0.1f, kStep);
}

// Shaping that does not parse is logged and the sound plays as recorded; a
// strength that is not a float is refused.
TEST_F(ShapedPadPlayerTest, BrokenShapingPlaysTheSoundAsRecorded) {
  LogCapture log;
  ASSERT_TRUE(LoadShaped(folder.Constant("own.wav", kRate, 0.4f, kRate), "pad", "{not json"));
  EXPECT_TRUE(log.Has("ignores the shaping of pad"));
  EXPECT_NEAR(LevelOfStrike("pad", 1.0f), 0.4f, 1e-3f);
  EXPECT_FALSE(registry.CallVoid(javaClass, "Play", {std::string("pad"), 1.0f, mixer.NowNs(), std::string("hard")}));
}

}  // namespace
}  // namespace dp
