/*
 * Takes the board manager through start-up, rebuilding, group switches, play states, recording,
 * edit mode and the playback of a take. The fixture starts the board, the test acts on it, and the
 * result is compared with the manager's fields, the recorder's list and the calls on the bridge.
 * Tables of cases share one board, so the play and edit tables first undo what the case before
 * left. Time moves only through Step, which makes the moments of a playback exact.
 */
#include "board/drum_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board_fixture.h"
#include "services/audio/audio_clip.h"
#include "services/log/log.h"

namespace dp {
namespace {

using DrumBoard = BoardTest;

TEST_F(DrumBoard, StartUpWaitsForTheCatalogueThenBuildsBothGroups) {
  // One sound file is left out to show that its pad is built all the same and that start-up goes
  // on past the error.
  WriteKit(MakeKit(), {"pads_2_c4"});
  store->SetFloat("VolumeDrum", 0.5f);
  LogCapture log;
  StartBoard();

  EXPECT_EQ(group1->ChildCount(), 15u);
  EXPECT_EQ(group2->ChildCount(), 15u);
  // drumList holds the pads of both groups, 15 + 15 = 30, while each group also has its own map
  // keyed by bare position.
  EXPECT_EQ(board->drumList.size(), 30u);
  EXPECT_EQ(board->drumList_Pads1.size(), 15u);
  EXPECT_TRUE(board->drumList_Pads2.contains("c4"));
  EXPECT_EQ(board->groupActive, 1);
  EXPECT_TRUE(groupAnimator->GetBool("Pads_1"));
  // Thirty pads less the one without a file.
  EXPECT_EQ(bridge->CallsOf("LoadAudio").size(), 29u);
  EXPECT_EQ(bridge->CallsOf("RestartAudioStream").size(), 1u);
  EXPECT_TRUE(log.Has(LogLevel::Error, "Sound not found pads_2_c4"));
  EXPECT_TRUE(log.Has("Lang English"));
  EXPECT_EQ(bridge->CallsOf("ShowBanner").size(), 1u);
  EXPECT_TRUE(playButton->IsActiveSelf());
  EXPECT_FALSE(stopButton->IsActiveSelf());
  EXPECT_TRUE(midi->IsInit());
  EXPECT_FLOAT_EQ(DrumManager::volMasterDrum, 0.5f);
  // Start-up closes the dialogs exactly once; tests that count closings later have to start from
  // this value.
  EXPECT_EQ(closedDialogs, 1);

  // The pad takes its slot's place and name, the entry's settings and the
  // number image of its position.
  DrumItem& b2 = PadOf("pads_2_b2");
  EXPECT_EQ(b2.GetNode().Name(), "b2");
  // Column 2 of the fixture's layout: 2 * 300 = 600.
  EXPECT_EQ(RectTransform::Of(b2.GetNode()).localPosition.x, 600);
  EXPECT_EQ(b2.volume, 80);
  // Group 2 starts at 15, row b adds 5 and column 2 adds 2, which makes 22.
  EXPECT_EQ(b2.NumberIndex(), 22);
  EXPECT_TRUE(b2.isNumber());
  EXPECT_EQ(b2.GetNode().FindChild("number")->Get<ImageView>()->resource, packaged::NumberPath(22));
  EXPECT_FALSE(b2.GetNode().FindChild("text")->IsActiveSelf());
  EXPECT_EQ(b2.GetNode().Get<ImageView>()->resource, packaged::SkinPath(2));
  EXPECT_TRUE(PadOf("pads_1_c4").loop());
  EXPECT_FALSE(PadOf("pads_1_c3").loop());

  // Kit info of the default kit, which has no links.
  Node& info = *engine->Screen().FindChild("KitInfo");
  EXPECT_EQ(info.FindChild("lblKitName")->Get<TextLabel>()->text, "Belvaro");
  EXPECT_EQ(info.FindChild("lblAuthor")->Get<TextLabel>()->text, "Author: Admin");
  EXPECT_FALSE(info.FindChild("btnFb")->Get<Button>()->IsInteractable());
  EXPECT_FALSE(info.FindChild("btnYoutube")->Get<Button>()->IsInteractable());
  // The handlers are called directly, past the disabled buttons, so they must cope with a missing
  // link themselves.
  board->OnClickYoutube();
  board->OnClickFacebook();
  EXPECT_TRUE(opened.empty());
}

TEST_F(DrumBoard, BuildsWhatTheDocumentHas) {
  struct Case {
    const char* name;
    std::optional<JsonData> kit;
    std::size_t group1Pads, group2Pads;
  };
  JsonData withHole = MakeKit(true, false);
  // Empties one entry but keeps the group, so the group still counts as present and gets all 15
  // pads.
  withHole.pads_1->At(Pad::b2).reset();
  const Case cases[] = {
      {"only group 2", MakeKit(false, true), 0, 15},
      {"no document", std::nullopt, 0, 0},
      {"group 1 with a missing entry", withHole, 15, 0},
  };
  // The board begins with a full kit, so the first case also proves that the thirty old pads are
  // cleared away.
  WriteKit(MakeKit());
  StartBoard();
  for (const Case& c : cases) {
    LogCapture log;
    board->StartGenerateDrum(c.kit);
    Step();
    EXPECT_EQ(group1->ChildCount(), c.group1Pads) << c.name;
    EXPECT_EQ(group2->ChildCount(), c.group2Pads) << c.name;
    EXPECT_EQ(board->drumList_Pads1.size(), c.group1Pads) << c.name;
    EXPECT_EQ(board->drumList_Pads2.size(), c.group2Pads) << c.name;
    EXPECT_EQ(board->drumList.size(), c.group1Pads + c.group2Pads) << c.name;
    // The board still shows group 1 after a build, empty or not.
    EXPECT_TRUE(groupAnimator->GetBool("Pads_1")) << c.name;
    // Only the last case has group 1, and its kit lacks b2. Having 15 pads there and having the
    // error logged are therefore true together or false together.
    EXPECT_EQ(log.Has(LogLevel::Error, "Pads not found pads_1_b2"), c.group1Pads == 15) << c.name;
  }
  // The pad whose entry is missing keeps the template's look and has no sound.
  EXPECT_EQ(PadOf("pads_1_b2").volume, 100);
}

TEST_F(DrumBoard, StartUpWithoutADocumentCompletes) {
  // WriteKit is not called, so there is no document to read. The steps that follow the build, such
  // as the buttons and the media player, must still be reached.
  StartBoard();
  EXPECT_TRUE(board->drumList.empty());
  EXPECT_TRUE(board->drumList_Pads1.empty());
  EXPECT_TRUE(board->drumList_Pads2.empty());
  EXPECT_TRUE(playButton->IsActiveSelf());
  EXPECT_FALSE(stopButton->IsActiveSelf());
  EXPECT_TRUE(midi->IsInit());
}

TEST_F(DrumBoard, GroupSwitchShowsTheGroupAndRecordsOnlyARealSwitch) {
  WriteKit(MakeKit());
  StartBoard();
  // The recorder runs from here, so a switch that is not a real one would show up in the list.
  recorder->StartRecord();

  board->SetPadsToGroup_1();  // already shown
  EXPECT_TRUE(recorder->listItemRecord.empty());

  board->SetPadsToGroup_2();
  EXPECT_EQ(board->groupActive, 2);
  EXPECT_FALSE(groupAnimator->GetBool("Pads_1"));
  EXPECT_TRUE(button1->IsInteractable());
  EXPECT_FALSE(button2->IsInteractable());
  // The button of the shown group is blue with a white icon and cannot be pressed; the other is
  // black with a grey icon and can.
  const Color blue{0, 0, 1, 1}, black{0, 0, 0, 1}, white{1, 1, 1, 1}, grey{0.5f, 0.5f, 0.5f, 1};
  EXPECT_EQ(button2->GetNode().Get<ImageView>()->color, blue);
  EXPECT_EQ(button2->GetNode().Child(0).Get<ImageView>()->color, white);
  EXPECT_EQ(button1->GetNode().Get<ImageView>()->color, black);
  EXPECT_EQ(button1->GetNode().Child(0).Get<ImageView>()->color, grey);
  // A repeat of the switch just made, which must leave the list at one entry.
  board->SetPadsToGroup_2();

  ASSERT_EQ(recorder->listItemRecord.size(), 1u);
  // A group switch is kept in the same list as the touches, with this word in place of a pad id;
  // playback reads it back in the same way.
  EXPECT_EQ(recorder->listItemRecord[0].idDrum, "PADS_2");
  EXPECT_FALSE(recorder->listItemRecord[0].isLoop);
}

TEST_F(DrumBoard, PlayStateFollowsTheTable) {
  WriteKit(MakeKit());
  StartBoard();
  // 441 samples at 44100 a second are 10 ms of silence, enough for PlaySong to have a clip.
  auto clip = AudioClip::FromSamples(std::vector<float>(441, 0.0f), 1, 44100);
  ASSERT_TRUE(clip);

  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::function<void()> act;
    Playing expected;
    bool playShown;
    std::size_t interstitials;
  };
  // Each case sets a state, performs one action and names the result. A pause still counts as
  // Midi, so the stop button stays. An error ends the play without an interstitial, while a finish
  // or a stop asks for one.
  const Case cases[] = {
      {"song", [] {}, [&] { board->PlaySong(*clip); }, Playing::Song, false, 0},
      {"song over: the silent source ends it in the frame step", [&] { board->PlaySong(*clip); }, [&] { Step(); },
       Playing::None, true, 1},
      {"song goes on while recording",
       [&] {
         // The same step that ends the song in the case above must leave it alone here; the
         // running recorder makes the difference.
         board->PlaySong(*clip);
         recorder->StartRecord();
       },
       [&] { Step(); }, Playing::Song, false, 0},
      {"media player plays", [] {}, [&] { board->EventMidiPlayer("PLAY"); }, Playing::Midi, false, 0},
      {"media player pauses", [&] { board->EventMidiPlayer("PLAY"); }, [&] { board->EventMidiPlayer("PAUSE"); },
       Playing::Midi, false, 0},
      {"media player finishes a recorded take",
       [&] {
         // Two requests are expected: one from the board for the finished play and one from the
         // recorder for the ended take. Without a take, the stop during MIDI gives one.
         board->EventMidiPlayer("PLAY");
         recorder->StartRecord();
       },
       [&] { board->EventMidiPlayer("FINISH"); }, Playing::None, true, 2},
      {"media player fails", [&] { board->EventMidiPlayer("PLAY"); }, [&] { board->EventMidiPlayer("ERROR"); },
       Playing::None, true, 0},
      // The recorder asks for an interstitial of its own when a take ends.
      {"stop while recording", [&] { board->btnStartRecorder(); }, [&] { board->btnClickStop(); }, Playing::None, true,
       2},
      {"stop during MIDI", [&] { board->EventMidiPlayer("PLAY"); }, [&] { board->btnClickStop(); }, Playing::None, true,
       1},
      {"stop with nothing going on", [] {}, [&] { board->btnClickStop(); }, Playing::None, true, 0},
  };
  for (const Case& c : cases) {
    // The state is set back by hand, since the cases run one after another on the same board.
    board->playing = Playing::None;
    recorder->StopRecording();
    c.arrange();
    // Cleared after the arranging, because ending the previous take and starting the new state can
    // call the bridge as well.
    bridge->Clear();
    c.act();
    EXPECT_EQ(board->playing, c.expected) << c.name;
    EXPECT_EQ(playButton->IsActiveSelf(), c.playShown) << c.name;
    // Exactly one of the two buttons is visible in every state, so a single flag describes both.
    EXPECT_EQ(stopButton->IsActiveSelf(), !c.playShown) << c.name;
    EXPECT_EQ(bridge->CallsOf("ShowInterstitialAds").size(), c.interstitials) << c.name;
  }
  // FINISH and stop end a running recording.
  EXPECT_FALSE(recorder->isRecording);
}

TEST_F(DrumBoard, RecordButtonStartsWithTheActiveGroupAndStopsEveryPad) {
  WriteKit(MakeKit());
  StartBoard();
  // Switched before the recording starts, so the switch itself is not recorded. The one entry
  // found below comes from the record button, which notes the shown group so that playback can
  // begin with it.
  board->SetPadsToGroup_2();
  board->btnStartRecorder();
  EXPECT_TRUE(recorder->isRecording);
  EXPECT_FALSE(playButton->IsActiveSelf());
  ASSERT_EQ(recorder->listItemRecord.size(), 1u);
  EXPECT_EQ(recorder->listItemRecord[0].idDrum, "PADS_2");

  // Pressed again: every pad stops (and each stop is kept), the take goes on.
  bridge->Clear();
  board->btnStartRecorder();
  EXPECT_TRUE(recorder->isRecording);
  // The opening group entry plus one stop for each of the 30 pads makes 31. The stops cover both
  // groups, not just the shown one.
  EXPECT_EQ(recorder->listItemRecord.size(), 31u);
  EXPECT_EQ(bridge->CallsOf("Stop").size(), 30u);
}

TEST_F(DrumBoard, EditModeIsRefusedWhileBusy) {
  WriteKit(MakeKit());
  StartBoard();
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::function<void()> act;
    const char* toast;
    bool isEdit;
  };
  const Case cases[] = {
      {"play while editing", [&] { board->OnClickEdit(); }, [&] { board->btnClickPlay(); }, "Finish Editing", true},
      {"record while editing", [&] { board->OnClickEdit(); }, [&] { board->btnStartRecorder(); }, "Finish Editing",
       true},
      {"edit while recording", [&] { board->btnStartRecorder(); }, [&] { board->OnClickEdit(); },
       "Cannot edit while recording.", false},
      {"edit while a song plays", [&] { board->EventMidiPlayer("PLAY"); }, [&] { board->OnClickEdit(); },
       "Cannot edit while playing song.", false},
  };
  for (const Case& c : cases) {
    // Together these two bring the board back to idle, whichever case came before; the first case
    // runs them on a board that is idle already.
    board->FinishEdit();
    board->btnClickStop();
    c.arrange();
    bridge->Clear();
    // Taken after the arranging, so the check is that a refused action leaves things as they were,
    // busy or not.
    const bool wasRecording = recorder->isRecording;
    const Playing wasPlaying = board->playing;
    c.act();
    // Comparing the whole list also rules out a second toast, for example from an action that was
    // refused and then carried on.
    EXPECT_EQ(Toasts(), std::vector<std::string>{c.toast}) << c.name;
    EXPECT_EQ(board->isEdit, c.isEdit) << c.name;
    EXPECT_EQ(recorder->isRecording, wasRecording) << c.name;
    EXPECT_EQ(board->playing, wasPlaying) << c.name;
    EXPECT_TRUE(bridge->CallsOf("Stop").empty()) << c.name;
  }
}

TEST_F(DrumBoard, EditModeTurnsTouchesIntoSelection) {
  WriteKit(MakeKit());
  StartBoard();
  recorder->StartRecord();
  recorder->StopRecording();
  // Start-up may already have moved the tutorial, so the test compares with the value found here.
  const int tutorBefore = dialogs->tutorIndex;
  board->OnClickEdit();
  ASSERT_TRUE(board->isEdit);
  EXPECT_TRUE(PadOf("pads_1_a3").GetNode().Get<Animator>()->GetBool("Edit"));
  EXPECT_TRUE(panel->isShow);
  EXPECT_EQ(panel->kitEdit.Get(), kits->GetKitFromID("DefaultKit"));
  // Edit mode walks the first-use tutorial one step on.
  EXPECT_EQ(dialogs->tutorIndex, tutorBefore + 1);

  bridge->Clear();
  // Started on the recorder itself, since the board's record button is refused in edit mode. With
  // a take running, the empty list below proves that a selecting touch is not recorded.
  recorder->StartRecord();
  DrumItem& pad = PadOf("pads_1_a3");
  pad.OnPointerDown();
  EXPECT_TRUE(bridge->CallsOf("Play").empty());
  EXPECT_TRUE(bridge->CallsOf("PlayLoop").empty());
  EXPECT_TRUE(recorder->listItemRecord.empty());
  EXPECT_FALSE(board->IsRippleRunning());
  EXPECT_EQ(board->drumEdit.Get(), &pad);
  EXPECT_EQ(openedEditDialogs, 1);
  // The board hides the banner, and so does the opening of the pad edit dialog.
  EXPECT_EQ(bridge->CallsOf("HideBanner").size(), 2u);
  recorder->StopRecording();

  board->FinishEdit();
  EXPECT_FALSE(board->isEdit);
  // Leaving edit mode also lets go of the selected pad, so a later edit does not begin with an old
  // selection.
  EXPECT_EQ(board->drumEdit.Get(), nullptr);
  EXPECT_FALSE(pad.GetNode().Get<Animator>()->GetBool("Edit"));
}

TEST_F(DrumBoard, RecordingPlaybackDrivesThePadsAtTheirTimes) {
  WriteKit(MakeKit());
  StartBoard();
  Records take;
  take.timeLength = 1.0f;
  // The take mixes touches, a group switch and a stop in the order of their times. The c4 loop
  // starts at 0.3 s and is ended by its own entry at 0.5 s.
  take.itemRecord = {{0.1f, "pads_1_a0", false, true},
                     {0.2f, "PADS_2", false, true},
                     {0.3f, "pads_2_c4", true, true},
                     {0.5f, "pads_2_c4", false, false},
                     {0.6f, "nope", false, true}};
  bridge->Clear();
  board->PlayItemRecorded(take);
  EXPECT_EQ(board->playing, Playing::PlayRecorded);
  // 4 * 0.02 = 0.08 s, just short of the first entry at 0.1 s, so nothing may sound yet.
  Step(4);  // 0.08 s
  EXPECT_TRUE(bridge->CallsOf("Play").empty());
  // Six frames in all are 0.12 s, past the first entry but before the group switch at 0.2 s.
  Step(2);
  ASSERT_EQ(bridge->CallsOf("Play").size(), 1u);
  EXPECT_EQ(std::get<std::string>(bridge->CallsOf("Play")[0].args[0]), "pads_1_a0");
  // 26 frames in all are 0.52 s, so the switch, the loop start and the loop stop have all come
  // due.
  Step(20);  // 0.52 s
  EXPECT_EQ(board->groupActive, 2);
  EXPECT_EQ(bridge->CallsOf("PlayLoop").size(), 1u);
  // Together with the single PlayLoop and the single Stop, this shows that the loop was started
  // and then ended by the take.
  EXPECT_FALSE(PadOf("pads_2_c4").isSoundLoop);
  EXPECT_EQ(bridge->CallsOf("Stop").size(), 1u);
  // Replayed touches are not recorded again and start no ripple.
  EXPECT_FALSE(board->IsRippleRunning());
}

}  // namespace
}  // namespace dp
