/*
 * Tests the metronome through its three uses: settings kept in the store, a count-in bar before a
 * recorded take, and click sounds mixed into an export. The count-in tests drive the board's REC
 * and STOP buttons with the metronome linked to the recorder, step frames of 0.02 s, and read the
 * saved take back from its file. A take stores a tempo only if it was played to the click, and the
 * export tests rely on that tempo to decide whether there are clicks and when they fall.
 */
#include "recording/metronome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "board/board_fixture.h"
#include "recording/click_mix_inputs.h"
#include "recording/record_controller.h"
#include "recording/tab_record_controller.h"
#include "services/audio/click_track.h"
#include "services/log/log.h"
#include "support/wav_file.h"

namespace dp {
namespace {

class MetronomeTest : public BoardTest {
 protected:
  Metronome& Make() {
    Node& node = engine->Screen().AddChild("Metronome");
    return node.Add<Metronome>();
  }
};

// The limits are inclusive: 40 to 240 for the tempo and 1 to 12 for the beats. A stored value
// outside them gives the default, 120 or 4, not the nearest limit, so 39 becomes 120 and 13 beats
// become 4.
TEST_F(MetronomeTest, AStoredValueOutOfRangeIsSaidAndHeldToItsDefault) {
  struct Case {
    int storedBpm;
    int storedBeats;
    int bpm;
    int beats;
    bool isWarned;
  };
  for (const Case c : {Case{90, 3, 90, 3, false}, Case{40, 12, 40, 12, false}, Case{240, 1, 240, 1, false},
                       Case{39, 4, 120, 4, true}, Case{500, 0, 120, 4, true}, Case{-3, 13, 120, 4, true}}) {
    store->SetInt(Metronome::kBpmKey, c.storedBpm);
    store->SetInt(Metronome::kBeatsKey, c.storedBeats);
    LogCapture log;
    Metronome& metronome = Make();
    // The stored values are read back only after a step, so the checks come after it.
    Step();
    EXPECT_EQ(metronome.bpm(), c.bpm) << c.storedBpm;
    EXPECT_EQ(metronome.beatsPerBar(), c.beats) << c.storedBeats;
    EXPECT_EQ(log.Has(LogLevel::Warning, Metronome::kBpmKey) || log.Has(LogLevel::Warning, Metronome::kBeatsKey),
              c.isWarned)
        << c.storedBpm;
    // Nothing the user had is overwritten by reading it.
    EXPECT_EQ(store->GetInt(Metronome::kBpmKey), c.storedBpm);
    // The node goes before the next case, so each case has a metronome that starts from the values
    // just stored.
    metronome.GetNode().Destroy();
    Step();
  }
}

TEST_F(MetronomeTest, ChangesAreHeldToTheirRangeAndStored) {
  Metronome& metronome = Make();
  Step();
  EXPECT_EQ(metronome.bpm(), 120);
  EXPECT_EQ(metronome.beatsPerBar(), 4);
  EXPECT_FALSE(metronome.IsOn());
  EXPECT_FALSE(metronome.isInExport());
  // A value set by a call is held to the nearest limit, unlike a stored one: 300 becomes 240 and 0
  // beats become 1.
  metronome.SetBpm(300);
  metronome.SetBeatsPerBar(0);
  metronome.SetInExport(true);
  EXPECT_EQ(metronome.bpm(), 240);
  EXPECT_EQ(metronome.beatsPerBar(), 1);
  metronome.SetBpm(97);
  // Stored at once, as the other settings are.
  auto reopened = SettingsStore::Open((root / "settings.sqlite3").string());
  ASSERT_TRUE(reopened);
  EXPECT_EQ((*reopened)->GetInt(Metronome::kBpmKey), 97);
  EXPECT_EQ((*reopened)->GetInt(Metronome::kBeatsKey), 1);
  EXPECT_EQ((*reopened)->GetInt(Metronome::kInExportKey), 1);
}

class CountInTest : public BoardTest {
 protected:
  // Has to be called first in each test, as the pointers below are null until then. The kit is
  // written before the screen is built, and the count-in view starts switched off so that a test
  // can see the recorder switch it on.
  void Start() {
    WriteKit(MakeKit());
    BuildScreen();
    Node& view = engine->Screen().AddChild("CountIn");
    beat = &view.AddChild("Beat").Add<TextLabel>();
    view.SetActive(false);
    countIn = &view;
    metronome = &engine->Screen().AddChild("Metronome").Add<Metronome>();
    recorder->metronome = metronome;
    recorder->countInView = countIn;
    recorder->countInBeat = beat;
    Step(3);
  }
  Metronome* metronome = nullptr;
  Node* countIn = nullptr;
  TextLabel* beat = nullptr;
};

// At 60 / 150 = 0.4 s a beat, the default four beats take 1.6 s, or 80 frames. The test reaches
// the downbeat in steps of 20 and 60 frames, with a practice strike between them.
TEST_F(CountInTest, RecCountsABarInAndTheTakeCountsFromTheDownbeat) {
  Start();
  metronome->SetBpm(150);  // a beat of 0.4 s, a bar of 1.6 s
  metronome->SetOn(true);
  board->btnStartRecorder();
  EXPECT_TRUE(recorder->IsCountingIn());
  EXPECT_TRUE(recorder->IsTakeRunning());
  EXPECT_TRUE(countIn->IsActiveSelf());
  EXPECT_EQ(beat->text, "1");
  Step(20);  // 0.4 s
  EXPECT_EQ(beat->text, "2");
  PadOf("pads_1_a0").OnPointerDown();  // practice: not in the take
  Step(60);                            // 1.6 s: the downbeat
  EXPECT_FALSE(recorder->IsCountingIn());
  EXPECT_FALSE(countIn->IsActiveSelf());
  Step(10);
  PadOf("pads_1_b1").OnPointerDown();
  board->btnClickStop();
  // The take is read from its file, so this comes after STOP, which ends and saves it.
  const auto take = RecordController::ReadRecord("UserRecord_1");
  ASSERT_TRUE(take) << take.error().message;
  ASSERT_TRUE(take->bpm);
  EXPECT_EQ(*take->bpm, 150);
  ASSERT_GE(take->itemRecord.size(), 2u);
  // The take opens with an entry at time 0 that is not a strike, so the first pad struck is at
  // index 1.
  EXPECT_EQ(take->itemRecord[0], (Record{0, "PADS_1", false, true}));
  EXPECT_EQ(take->itemRecord[1].idDrum, "pads_1_b1");
  // A touch between two steps is the next frame's input: the eleventh frame
  // from the downbeat's.
  EXPECT_NEAR(take->itemRecord[1].time, 0.22, 1e-4);
  // STOP stops every pad; the strike of the count-in is not among the plays.
  for (const Record& event : take->itemRecord)
    if (event.Play) EXPECT_NE(event.idDrum, "pads_1_a0");
}

TEST_F(CountInTest, StopDuringTheCountInRecordsNothingAndWithoutTheClickThereIsNone) {
  Start();
  metronome->SetOn(true);
  board->btnStartRecorder();
  Step(30);
  PadOf("pads_1_a0").OnPointerDown();
  board->btnClickStop();
  EXPECT_FALSE(recorder->IsTakeRunning());
  EXPECT_FALSE(countIn->IsActiveSelf());
  // 4 s, twice the bar at the default 120, so a count-in that had survived STOP would have begun a
  // take by now.
  Step(200);
  EXPECT_FALSE(recorder->IsTakeRunning());
  EXPECT_FALSE(std::filesystem::exists(RecordController::FilePath("UserRecord_1")));
  // With the metronome off REC starts at once, and the take has no tempo.
  metronome->SetOn(false);
  board->btnStartRecorder();
  EXPECT_FALSE(recorder->IsCountingIn());
  Step();
  PadOf("pads_1_a0").OnPointerDown();
  board->btnClickStop();
  // The same name as before: the stopped count-in wrote no file, so the first number is still
  // free.
  const auto take = RecordController::ReadRecord("UserRecord_1");
  ASSERT_TRUE(take) << take.error().message;
  EXPECT_FALSE(take->bpm);
}

// The player turned the click off: the silent rest of the bar would only
// keep them waiting, so the take begins at once, as REC without the click.
TEST_F(CountInTest, TurningTheClickOffDuringTheCountInBeginsTheTakeAtOnce) {
  Start();
  metronome->SetBpm(150);  // a bar of 1.6 s
  metronome->SetOn(true);
  board->btnStartRecorder();
  Step(20);
  PadOf("pads_1_a0").OnPointerDown();  // practice: not in the take
  Step();
  metronome->SetOn(false);
  // The recorder notices on its next step that the click is off, so the take is checked after one
  // frame and not straight after the call.
  Step();
  EXPECT_FALSE(recorder->IsCountingIn());
  EXPECT_TRUE(recorder->isRecording);
  EXPECT_FALSE(countIn->IsActiveSelf());
  Step(5);
  PadOf("pads_1_b1").OnPointerDown();
  board->btnClickStop();
  const auto take = RecordController::ReadRecord("UserRecord_1");
  ASSERT_TRUE(take) << take.error().message;
  EXPECT_FALSE(take->bpm) << "no click, no tempo";
  std::vector<std::string> plays;
  for (const Record& event : take->itemRecord)
    if (event.Play) plays.push_back(event.idDrum);
  EXPECT_EQ(std::ranges::count(plays, "pads_1_a0"), 0) << "the count-in's strike is practice";
  EXPECT_EQ(std::ranges::count(plays, "pads_1_b1"), 1);
  // Five frames, 0.1 s, pass between the start of the take and the last strike, but 27 frames,
  // 0.54 s, since REC. The limit of 0.5 tells the two starting points apart.
  EXPECT_LT(take->itemRecord.back().time, 0.5) << "counted from the click going off, not from a downbeat";
}

TEST_F(MetronomeTest, TheExportCarriesTheClickOnlyWhenAskedAndOnlyUnderATakePlayedToIt) {
  const std::string folder = dataDir + "/";
  Records played;
  played.timeLength = 1.2f;
  played.bpm = 120;
  Records free = played;
  free.bpm.reset();
  const std::vector<ffmpeg_command::MixInput> strikes = {{"a.wav", "1", "0"}};
  struct Case {
    bool isAsked;
    const Records* take;
    std::size_t inputs;
  };
  // At 120 a minute, a take of 1.2 s has beats at 0, 0.5 and 1.0 s, hence three more inputs. Both
  // the setting and a tempo in the take are needed; with either missing the list stays as it was.
  // The clicks go in behind the strikes, so the first input is unchanged.
  for (const Case c : {Case{false, &played, 1}, Case{true, &free, 1}, Case{true, &played, 1 + 3}}) {
    store->SetInt(Metronome::kInExportKey, c.isAsked ? 1 : 0);
    auto inputs = strikes;
    TabRecordController::AddClick(*c.take, folder, inputs);
    EXPECT_EQ(inputs.size(), c.inputs) << c.isAsked << " " << c.take->bpm.has_value();
    EXPECT_EQ(inputs.front().file, "a.wav");
  }
}

TEST(ClickMixInputsTest, OneInputABeatOverTheTakeWithTheBarAccented) {
  // The folder ends in a slash because file names are joined straight onto it.
  const std::string folder = (std::filesystem::temp_directory_path() / "click_mix_inputs_test/").string();
  std::filesystem::create_directories(folder);
  Records take;
  take.timeLength = 2.1f;
  take.bpm = 120;
  const auto inputs = ClickMixInputs::Build(take, 4, 0.5f, folder);
  ASSERT_TRUE(inputs) << inputs.error().message;
  // 2.1 s at 0.5 s a beat gives beats at 0 to 2000 ms, the last still inside the take. With four
  // beats to the bar, the first and fifth use the accent file.
  ASSERT_EQ(inputs->size(), 5u);
  const char* delays[] = {"0", "500", "1000", "1500", "2000"};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ((*inputs)[i].delay, delays[i]) << i;
    EXPECT_EQ((*inputs)[i].volume, "0.5");
    EXPECT_EQ((*inputs)[i].file, folder + (i % 4 == 0 ? ClickMixInputs::kAccentFile : ClickMixInputs::kClickFile));
  }
  // The sound is the live click's, to 16-bit precision.
  const std::vector<float> accent = ReadLeftChannel(folder + ClickMixInputs::kAccentFile);
  const std::vector<float> live = ClickTrack::MakeClick(ClickMixInputs::kRate, true);
  ASSERT_EQ(accent.size(), live.size());
  // The file holds 16-bit samples, so a value may differ from the float one by a step of 1/32768,
  // plus a little for float rounding. The sizes are checked first, since the loop indexes both
  // lists.
  for (std::size_t i = 0; i < live.size(); ++i) ASSERT_NEAR(accent[i], live[i], 1.0 / 32768 + 1e-6) << i;

  // A folder that cannot be written: said, nothing half made.
  const auto refused = ClickMixInputs::Build(take, 4, 0.5f, "/proc/no-such-folder/");
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message.find("/proc/no-such-folder/"), std::string::npos) << refused.error().message;
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace dp
