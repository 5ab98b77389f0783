/*
 * Drives the MIDI player controller, directly and through the board, and checks both directions of
 * its link to the media player. Commands go out as bridge calls, which the recording bridge keeps
 * for the tests to read. State comes back as words handed to ReceiveFromAndroid, and those words
 * move the board's state, the buttons and a running recording. Most steps therefore act first and
 * then read recorded calls, toasts, button states or files under the data folder.
 */
#include "music/midi_player_controller.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "music_fixture.h"
#include "services/log/log.h"

namespace dp {
namespace {

using MediaPlayerBridge = MusicTest;

// Keeps the calls made on the player's class, in call order, so that bridge traffic for other
// classes cannot upset a check that the player received nothing.
std::vector<std::string> MethodsOf(const RecordingBridge& bridge) {
  std::vector<std::string> methods;
  for (const auto& call : bridge.Calls()) {
    if (call.className == MidiPlayerController::comMediaPlayer) methods.push_back(call.method);
  }
  return methods;
}

TEST_F(MediaPlayerBridge, NothingReachesThePlayerBeforeInit) {
  // BuildScreen leaves the player without Init, whereas StartBoard in the next test results in one
  // InitPlayer call.
  BuildScreen();
  midi->Play("/x.mid", 1);
  midi->Stop();
  midi->Pause();
  midi->ChangeVolume(0.5f);
  EXPECT_FALSE(midi->isPlaying());
  EXPECT_TRUE(MethodsOf(*bridge).empty());
}

TEST_F(MediaPlayerBridge, TheBoardDrivesThePlayerWithItsCalls) {
  WriteKit(MakeKit());
  // Stored before the board starts, because the first Play call must already carry it: 0.5 arrives
  // as the text "50" under "Vol".
  store->SetFloat("VolumeMusic", 0.5f);
  StartBoard();
  ASSERT_EQ(bridge->CallsOf("InitPlayer").size(), 1u);
  EXPECT_EQ(bridge->CallsOf("InitPlayer")[0].args, BridgeArgs{JavaActivity{}});

  WriteFile("song.ogg", "OggS");
  board->PlayMidi(dataDir + "/song.ogg");
  EXPECT_EQ(Plays(), (std::vector<std::pair<std::string, std::string>>{{dataDir + "/song.ogg", "50"}}));
  // The map holds exactly the two entries.
  EXPECT_EQ(std::get<JavaMap>(bridge->CallsOf("Play").back().args[0]).entries.size(), 2u);
  // The state moves only with the player's word.
  EXPECT_EQ(board->playing, Playing::None);

  // No such file was written, so the count of Play calls has to stay at the one from before.
  board->PlayMidi(dataDir + "/missing.ogg");
  EXPECT_EQ(Plays().size(), 1u);

  board->OnChagneVolMusic(0.25f);
  ASSERT_EQ(bridge->CallsOf("SetVolume").size(), 1u);
  EXPECT_EQ(bridge->CallsOf("SetVolume")[0].args, BridgeArgs{std::string("25")});

  Device::Instance().NotifyPause();
  Device::Instance().NotifyResume();
  EXPECT_EQ(bridge->CallsOf("Pause").size(), 1u);
  EXPECT_EQ(bridge->CallsOf("Resume").size(), 1u);

  // Edit mode stops a player that says it plays.
  bridge->SetResult("isPlaying", true);
  board->OnClickEdit();
  const auto methods = MethodsOf(*bridge);
  EXPECT_EQ(std::count(methods.begin(), methods.end(), "Stop"), 1);
}

TEST_F(MediaPlayerBridge, StatusWordsMoveTheBoardAndFinishSavesARecording) {
  WriteKit(MakeKit());
  StartBoard();
  // One status word with the state expected after it. The field saved means that the word itself
  // ends and stores the recording; where it is false, the recorder must still be running
  // afterwards.
  struct Case {
    const char* word;
    Playing playing;
    bool playShown;
    bool saved;
    bool told;  // a song that cannot be played is told
  };
  const std::vector<Case> cases = {
      {"FINISH", Playing::None, true, true, false},
      {"ERROR", Playing::None, true, false, true},
      {"STOP", Playing::Midi, false, false, false},
      {"PAUSE", Playing::Midi, false, false, false},
  };
  int saved = 0;
  for (const Case& c : cases) {
    // Each round starts again from PLAY, so a state of None afterwards can be put down to the word
    // under test and not to the round before.
    midi->ReceiveFromAndroid("PLAY");
    EXPECT_EQ(board->playing, Playing::Midi) << c.word;
    EXPECT_FALSE(playButton->IsActiveSelf()) << c.word;
    recorder->StartRecord();
    PadOf("pads_1_a0").OnPointerDown();
    LogCapture log;
    // Drops the calls of earlier rounds, so that the toasts counted below belong to this word
    // alone.
    bridge->Clear();
    midi->ReceiveFromAndroid(c.word);
    EXPECT_TRUE(log.Has("Player Message " + std::string(c.word))) << c.word;
    const auto toasts = Toasts();
    EXPECT_EQ(std::count(toasts.begin(), toasts.end(), "The song cannot be played"), c.told ? 1 : 0) << c.word;
    EXPECT_EQ(board->playing, c.playing) << c.word;
    EXPECT_EQ(playButton->IsActiveSelf(), c.playShown) << c.word;
    EXPECT_NE(stopButton->IsActiveSelf(), c.playShown) << c.word;
    EXPECT_EQ(recorder->isRecording, !c.saved) << c.word;
    if (c.saved) {
      // Record files are numbered from 1, hence the increment before the name is built.
      ++saved;
      EXPECT_TRUE(Exists("UserRecord/UserRecord_" + std::to_string(saved) + ".txt")) << c.word;
    }
    // Ends the recording that ERROR, STOP or PAUSE left running. That also uses up a file number,
    // so the counter is raised for those rounds too: FINISH takes 1, ERROR 2, STOP 3, PAUSE 4. A
    // saving case added later in the table would then still look for the right file.
    recorder->StopRecording();
    if (!c.saved) ++saved;
  }
}

TEST_F(MediaPlayerBridge, PreviewModeAndAMissingClassCallNothing) {
  DeviceFacts facts = Device::Instance().Facts();
  facts.runMode = RunMode::Preview;
  Device::Instance().SetFacts(facts);
  BuildScreen();
  midi->Init();
  EXPECT_FALSE(midi->IsInit());
  // Back to device mode, so that the second half can fail only on the missing class and not on the
  // run mode.
  facts.runMode = RunMode::Device;
  Device::Instance().SetFacts(facts);

  bridge->SetMissingClass(MidiPlayerController::comMediaPlayer);
  LogCapture log;
  midi->Init();
  midi->Play("/x.mid", 1);
  EXPECT_FALSE(midi->isPlaying());
  EXPECT_TRUE(MethodsOf(*bridge).empty());
  EXPECT_TRUE(log.Has(LogLevel::Error, "MidiPlayerController class not found"));
}

TEST_F(MediaPlayerBridge, VolumeTextIsPercent) {
  EXPECT_EQ(MidiPlayerController::VolumeText(1.0f), "100");
  EXPECT_EQ(MidiPlayerController::VolumeText(0.5f), "50");
  EXPECT_EQ(MidiPlayerController::VolumeText(0.0f), "0");
  // The value is scaled by 100 and a fraction is kept where there is one: 0.333 gives "33.3",
  // while 0.5 gives "50" without a decimal point.
  EXPECT_EQ(MidiPlayerController::VolumeText(0.333f), "33.3");
}

TEST_F(MediaPlayerBridge, TheScreensEndReleasesThePlayer) {
  StartBoard();
  // No frame is stepped after this, so the Destroy call has to come from the teardown of the node
  // itself.
  engine->Screen().FindChild("Board")->DestroyImmediate();
  EXPECT_EQ(bridge->CallsOf("Destroy").size(), 1u);
}

}  // namespace
}  // namespace dp
