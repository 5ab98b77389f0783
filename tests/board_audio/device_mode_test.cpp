/*
 * Checks which Java calls the pad player and the static audio bridge make in device mode, and that
 * preview mode makes none. Requests go in through the player or the bridge class, and a recording
 * bridge installed as the current one keeps the calls that come out, for comparison by class,
 * method and arguments. In device mode nothing is forwarded until Init has succeeded, so the tests
 * that expect calls run it first. The run mode, the current bridge and the init flag are shared by
 * the whole process, so each test sets them before use.
 */
#include <gtest/gtest.h>

#include <memory>

#include "board/logic_drum_audio.h"
#include "board/native_audio_android.h"
#include "services/bridge/recording_bridge.h"
#include "services/device/device.h"
#include "services/engine/engine.h"
#include "services/files/app_paths.h"
#include "services/log/log.h"

namespace dp {
namespace {

// On the device every request goes to the Java player; the recording bridge
// shows exactly what reaches it.
class DeviceModeTest : public ::testing::Test {
 protected:
  // The members are built before this body runs, so the bridge and the engine already exist here.
  // The init flag is static and would otherwise carry over from an earlier test, making its Init
  // call do nothing.
  DeviceModeTest() {
    Device::Instance().SetFacts(DeviceFacts{.runMode = RunMode::Device});
    NativeAudioAndroid::isInit = false;
    Bridge::SetCurrent(bridge);
    player = &engine.Screen().Add<LogicDrumAudio>();
  }
  // This body runs before the members are destroyed, so the engine goes away with no current
  // bridge set.
  ~DeviceModeTest() override {
    Bridge::SetCurrent(nullptr);
    NativeAudioAndroid::isInit = false;
  }

  BridgeCall Expected(const std::string& method, BridgeArgs args = {}) {
    return {NativeAudioAndroid::classJavaBridge, method, std::move(args)};
  }
  // The order of calls counts as well as their content. A wrong count ends this helper at once,
  // which keeps the loop from indexing past the shorter list; the calling test itself still goes
  // on.
  void ExpectCalls(const std::vector<BridgeCall>& expected) {
    const auto& calls = bridge->Calls();
    ASSERT_EQ(calls.size(), expected.size());
    for (std::size_t i = 0; i < calls.size(); ++i) {
      EXPECT_EQ(calls[i].className, expected[i].className) << i;
      EXPECT_EQ(calls[i].method, expected[i].method) << i;
      EXPECT_EQ(calls[i].args, expected[i].args) << calls[i].method;
    }
  }

  Engine engine{{.isHeadless = true}};
  std::shared_ptr<RecordingBridge> bridge = std::make_shared<RecordingBridge>();
  LogicDrumAudio* player = nullptr;
};

// A load reports failure while the bridge is shut, and the other requests are dropped without a
// call.
TEST_F(DeviceModeTest, BeforeInitNothingReachesJava) {
  EXPECT_FALSE(player->IsPreviewMode());
  EXPECT_FALSE(player->LoadAudio("/kits/kit0/pads_1_a0.wav", "pads_1_a0", false));
  player->OneShot("pads_1_a0", 1.0f, false, 0);
  player->OneShot("pads_1_a0", 1.0f, true, 0);
  player->StopAudio("pads_1_never");
  player->OneShootTest("/kits/kit0/pads_1_a0.wav");
  player->ClearClipData();
  NativeAudioAndroid::RestartAudioStream();
  NativeAudioAndroid::OnDestroy();
  EXPECT_TRUE(bridge->Calls().empty());
}

// The loop flag given to LoadAudio does not reach Java; it is the flag on OneShot that chooses
// between Play and PlayLoop. Paths are expected as JavaString and pad ids as std::string.
TEST_F(DeviceModeTest, EachRequestIsOneJavaCallWithItsArgumentsInOrder) {
  LogCapture log;
  NativeAudioAndroid::Init();
  // The second Init must add no call, which the count of one below checks.
  NativeAudioAndroid::Init();
  EXPECT_TRUE(NativeAudioAndroid::isInit);
  EXPECT_EQ(bridge->CallsOf("Init").size(), 1u);
  EXPECT_TRUE(log.Has(LogLevel::Information, "Init NativeAudioAndroid"));

  // The bridge's answer is what the load returns to its caller, so success has to be set up first.
  bridge->SetResult("LoadAudio", true);
  EXPECT_TRUE(player->LoadAudio("/kits/kit0/pads_1_a0.wav", "pads_1_a0", true));
  player->OneShot("pads_1_a0", 0.5f, false, 1'000);
  player->OneShot("pads_1_a0", 0.75f, true, 2'000);
  player->StopAudio("pads_1_a0");
  player->StopAudio("pads_2_c4");  // never loaded: the Java side shrugs it off
  player->OneShootTest("/packs/kick.wav");
  player->ClearClipData();  // the Java player keeps its own bank
  NativeAudioAndroid::RestartAudioStream();
  NativeAudioAndroid::StartAudioStream();
  NativeAudioAndroid::OnPause();
  NativeAudioAndroid::OnResume();
  NativeAudioAndroid::OnDestroy();

  ExpectCalls({
      Expected("Init", {JavaActivity{}}),
      Expected("LoadAudio", {JavaString{"/kits/kit0/pads_1_a0.wav"}, std::string("pads_1_a0")}),
      Expected("Play", {std::string("pads_1_a0"), 0.5f, std::int64_t{1'000}}),
      Expected("PlayLoop", {std::string("pads_1_a0"), 0.75f, std::int64_t{2'000}}),
      Expected("Stop", {std::string("pads_1_a0")}),
      Expected("Stop", {std::string("pads_2_c4")}),
      Expected("PlayTest", {JavaString{"/packs/kick.wav"}}),
      Expected("RestartAudioStream"),
      Expected("StartAudioStream"),
      Expected("OnPause"),
      Expected("OnResume"),
      Expected("OnDestroy"),
  });
}

// A shaped pad's load carries its shaping, its layers as paths beside its
// sound; a strike below full strength carries the strength. A pad without
// shaping, and a full strike, keep the calls of old.
TEST_F(DeviceModeTest, AShapedPadLoadsWithItsShapingAndAWeakStrikeCarriesItsStrength) {
  NativeAudioAndroid::Init();
  // Forgets the Init call, so the list below holds only what follows.
  bridge->Clear();
  bridge->SetResult("LoadAudio", true);
  JsonItemPad pad;
  pad.choke = 2;
  pad.pitch = -3.5;
  pad.layers = {{"soft.wav", 0, 0.5, 0.8}};
  // Shaping has to be set before the load, since it travels as a third argument of that call. Only
  // fields that were changed appear in its text, and the layer's file name is joined to the folder
  // of the pad's sound: soft.wav becomes /kits/kit3/soft.wav.
  player->SetShaping("pads_1_a0", pad);
  // A default pad counts as no shaping, so its load keeps two arguments.
  player->SetShaping("pads_1_a1", JsonItemPad{});
  EXPECT_TRUE(player->LoadAudio("/kits/kit3/pads_1_a0.wav", "pads_1_a0", false));
  EXPECT_TRUE(player->LoadAudio("/kits/kit3/pads_1_a1.wav", "pads_1_a1", false));
  // A strength of 0.5 is added after the time as a fourth argument; the 1.0 on the next strike is
  // left out.
  player->OneShot("pads_1_a0", 0.25f, false, 1'000, 0.5f);
  player->OneShot("pads_1_a0", 0.5f, true, 2'000, 1.0f);
  ExpectCalls({
      Expected("LoadAudio", {JavaString{"/kits/kit3/pads_1_a0.wav"}, std::string("pads_1_a0"),
                             std::string(R"({"choke":2,"pitch":-3.5,"layers":[{"path":"/kits/kit3/soft.wav",)"
                                         R"("min":0.0,"max":0.5,"gain":0.8}]})")}),
      Expected("LoadAudio", {JavaString{"/kits/kit3/pads_1_a1.wav"}, std::string("pads_1_a1")}),
      Expected("Play", {std::string("pads_1_a0"), 0.25f, std::int64_t{1'000}, 0.5f}),
      Expected("PlayLoop", {std::string("pads_1_a0"), 0.5f, std::int64_t{2'000}}),
  });
}

// The path is built from the persistent data folder, kit0 and the id with .wav added, so only the
// id has to be given.
TEST_F(DeviceModeTest, TheDefaultKitSoundLoadsFromTheDefaultKitFolder) {
  AppPaths::SetPersistentDataPath("/data/app");
  NativeAudioAndroid::Init();
  bridge->Clear();
  bridge->SetResult("LoadAudio", true);
  EXPECT_TRUE(NativeAudioAndroid::InitDeafaultById("pads_2_b3"));
  ExpectCalls({Expected("LoadAudio", {JavaString{"/data/app/kit0/pads_2_b3.wav"}, std::string("pads_2_b3")})});
}

// A Java exception must not reach the caller: the load turns it into false, the strike just
// returns, and both leave an error in the log. The capture still sees entries while the log is
// quiet.
TEST_F(DeviceModeTest, AFailingJavaCallIsLoggedAndSwallowed) {
  NativeAudioAndroid::Init();
  bridge->SetFailure("LoadAudio", "java.io.FileNotFoundException");
  bridge->SetFailure("Play", "java.lang.IllegalStateException");
  LogCapture log;
  Log::SetQuiet(true);
  EXPECT_FALSE(player->LoadAudio("/kits/kit0/pads_1_a0.wav", "pads_1_a0", false));
  player->OneShot("pads_1_a0", 1.0f, false, 0);
  Log::SetQuiet(false);
  EXPECT_TRUE(log.Has(LogLevel::Error, "java.io.FileNotFoundException"));
  EXPECT_TRUE(log.Has(LogLevel::Error, "java.lang.IllegalStateException"));
}

TEST_F(DeviceModeTest, AMissingJavaClassLeavesTheBridgeShut) {
  // The class has to be marked missing before Init, because Init is where its absence is noticed.
  // The flag then stays false, and later requests are dropped as if Init had never run.
  bridge->SetMissingClass(NativeAudioAndroid::classJavaBridge);
  Log::SetQuiet(true);
  NativeAudioAndroid::Init();
  Log::SetQuiet(false);
  EXPECT_FALSE(NativeAudioAndroid::isInit);
  EXPECT_FALSE(player->LoadAudio("/kits/kit0/pads_1_a0.wav", "pads_1_a0", false));
  EXPECT_TRUE(bridge->Calls().empty());
}

// Stands outside the fixture, which would select device mode. Here Init logs its line but leaves
// the flag false, and a load still returns true, unlike a load before Init on the device.
TEST(PreviewModeBridgeTest, NoJavaCallAndLoadsReportSuccess) {
  Device::Instance().SetFacts(DeviceFacts{.runMode = RunMode::Preview});
  NativeAudioAndroid::isInit = false;
  auto bridge = std::make_shared<RecordingBridge>();
  Bridge::SetCurrent(bridge);
  LogCapture log;
  NativeAudioAndroid::Init();
  EXPECT_TRUE(log.Has("Init NativeAudioAndroid"));
  EXPECT_FALSE(NativeAudioAndroid::isInit);
  EXPECT_TRUE(NativeAudioAndroid::LoadAudio("/kits/kit0/pads_1_a0.wav", "pads_1_a0"));
  NativeAudioAndroid::Play("pads_1_a0", 1.0f, 0);
  NativeAudioAndroid::Stop("pads_1_a0");
  EXPECT_TRUE(bridge->Calls().empty());
  // Puts the shared bridge and device facts back, since no fixture does it for this test.
  Bridge::SetCurrent(nullptr);
  Device::Instance().SetFacts(DeviceFacts{});
}

}  // namespace
}  // namespace dp
