// MIDI notes on the board screen, through the whole road below the sequencer:
// raw bytes into the MIDI reader, its thread's stamp, the SDL event to the main
// thread, the map, and the board's pads.
#include <SDL.h>
#include <gtest/gtest.h>

#include "app/board_midi.h"
#include "app/midi_hand_off.h"
#include "app/screens/board_screen.h"
#include "board/board_fixture.h"
#include "board/records.h"
#include "editing/midi_learn.h"
#include "services/files/files.h"
#include "services/log/log.h"

namespace dp {
namespace {

class MidiBoard : public BoardTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    WriteKit(MakeKit());
    BuildBoardScreen(engine->Screen());
    Step(3);
    board = engine->Screen().FindChild("DrumManager")->Get<DrumManager>();
    recorder = engine->Screen().FindChild("Controllers")->Get<RecordController>();
    StartMidi(std::string(DRUMPADS_BINARY_DIR) + "/content/midi_map.txt");
    bridge->Clear();
  }
  void TearDown() override {
    handOff.reset();
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
  }

  void StartMidi(const std::string& packagedMap) {
    handOff.reset();
    handOff = MidiHandOff::Start({.only = std::nullopt,
                                  .useSystemInputs = false,
                                  .mapFile = (root / "midi_map.txt").string(),
                                  .packagedMap = packagedMap,
                                  .clock = [this] { return clock; }});
    ASSERT_NE(handOff, nullptr);
  }

  // As a controller would send them; then the main thread takes its input.
  void Send(std::vector<std::uint8_t> bytes) {
    handOff->Inject(std::move(bytes));
    SDL_Event event;
    while (SDL_PollEvent(&event)) EXPECT_TRUE(handOff->Dispatch(event));
  }
  void NoteOn(int note, int velocity) {
    Send({0x99, static_cast<std::uint8_t>(note), static_cast<std::uint8_t>(velocity)});
  }
  void NoteOff(int note) { Send({0x89, static_cast<std::uint8_t>(note), 0}); }

  bool IsLit(const std::string& pad) { return PadOf(pad).GetNode().Get<Animator>()->GetBool("Touch"); }

  std::int64_t clock = 0;
  std::unique_ptr<MidiHandOff> handOff;
};

struct NoteCase {
  int note;
  int velocity;
  const char* pad;
};

TEST_F(MidiBoard, ANotePlaysItsPadAtThePadGainTimesItsVelocity) {
  // The kit's pads are at volume 80; group 2 plays whichever group is shown.
  const NoteCase cases[] = {{36, 127, "pads_1_c1"}, {38, 64, "pads_1_b1"}, {42, 1, "pads_1_c0"},
                            {40, 100, "pads_1_b2"}, {52, 90, "pads_2_a0"}, {70, 127, "pads_2_c4"}};
  for (const NoteCase& c : cases) {
    bridge->Clear();
    NoteOn(c.note, c.velocity);
    const bool isLoop = std::string(c.pad).ends_with("c4");
    const auto calls = bridge->CallsOf(isLoop ? "PlayLoop" : "Play");
    ASSERT_EQ(calls.size(), 1u) << c.note;
    EXPECT_EQ(std::get<std::string>(calls[0].args.at(0)), c.pad);
    EXPECT_FLOAT_EQ(std::get<float>(calls[0].args.at(1)), 0.8f * static_cast<float>(c.velocity) / 127.0f) << c.note;
    EXPECT_TRUE(IsLit(c.pad)) << c.pad;
    EXPECT_FLOAT_EQ(PadOf(c.pad).volume, 80.0f) << "the pad's own volume is untouched";
    NoteOff(c.note);
  }
}

TEST_F(MidiBoard, ANoteOffLetsGoOfThePadItsNoteOnTouched) {
  NoteOn(36, 100);
  NoteOn(38, 100);
  EXPECT_TRUE(IsLit("pads_1_c1"));
  NoteOff(36);
  EXPECT_FALSE(IsLit("pads_1_c1"));
  EXPECT_TRUE(IsLit("pads_1_b1"));
  // A note-on of velocity 0 is a note-off as well.
  Send({0x99, 38, 0});
  EXPECT_FALSE(IsLit("pads_1_b1"));
  EXPECT_TRUE(bridge->CallsOf("Stop").empty()) << "letting go of a pad does not stop its sound";
}

TEST_F(MidiBoard, AnUnknownNotePlaysNothingAndIsNamedOnce) {
  LogCapture log;
  NoteOn(100, 100);
  NoteOff(100);
  NoteOn(100, 90);
  EXPECT_TRUE(bridge->CallsOf("Play").empty());
  EXPECT_TRUE(bridge->CallsOf("PlayLoop").empty());
  int named = 0;
  for (const auto& line : log.Lines()) named += line.Contains("MIDI note 100 is not in the map") ? 1 : 0;
  EXPECT_EQ(named, 1);
}

TEST_F(MidiBoard, ANoteIsATouchInEveryRespect) {
  // Recorded as a touch, with the ripple started from its pad.
  recorder->StartRecord();
  NoteOn(36, 50);
  ASSERT_EQ(recorder->listItemRecord.size(), 1u);
  EXPECT_EQ(recorder->listItemRecord[0].idDrum, "pads_1_c1");
  EXPECT_TRUE(recorder->listItemRecord[0].Play);
  EXPECT_EQ(board->idTouchDrum, "c1");
  NoteOff(36);
  recorder->StopRecording();

  // In edit mode it selects the pad and plays nothing; the dialog sees the
  // pad's own volume, not the note's.
  board->OnClickEdit();
  Step();
  bridge->Clear();
  NoteOn(38, 10);
  EXPECT_EQ(board->drumEdit.Get(), &PadOf("pads_1_b1"));
  EXPECT_TRUE(bridge->CallsOf("Play").empty());
  EXPECT_FLOAT_EQ(PadOf("pads_1_b1").volume, 80.0f);
}

TEST_F(MidiBoard, APerformancePlayedFromMidiIsRecordedAndPlaysBack) {
  board->btnStartRecorder();
  Step(5);
  NoteOn(36, 100);  // kick at 0.1 s
  NoteOff(36);
  Step(10);
  NoteOn(38, 60);  // snare at 0.3 s
  NoteOff(38);
  Step(10);
  NoteOn(70, 127);  // group 2's loop pad at 0.5 s
  Step(5);
  const std::vector<Record> taken = recorder->listItemRecord;
  recorder->StopRecording();
  ASSERT_EQ(taken.size(), 4u);  // the group first, then the three notes
  EXPECT_EQ(taken[0].idDrum, "PADS_1");
  const std::pair<const char*, float> expected[] = {{"pads_1_c1", 0.1f}, {"pads_1_b1", 0.3f}, {"pads_2_c4", 0.5f}};
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(taken[i + 1].idDrum, expected[i].first);
    EXPECT_NEAR(taken[i + 1].time, expected[i].second, 0.021f) << expected[i].first;
    EXPECT_TRUE(taken[i + 1].Play);
  }
  EXPECT_TRUE(taken[3].isLoop);

  // Played back on the board: the same pads, in the same order.
  board->btnClickStop();
  bridge->Clear();
  Records performance;
  performance.timeLength = 0.7f;
  performance.itemRecord = taken;
  board->PlayItemRecorded(performance);
  Step(40);
  std::vector<std::string> played;
  for (const auto& call : bridge->Calls())
    if (call.method == "Play" || call.method == "PlayLoop") played.push_back(std::get<std::string>(call.args.at(0)));
  ASSERT_GE(played.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(played.begin(), played.begin() + 3),
            (std::vector<std::string>{"pads_1_c1", "pads_1_b1", "pads_2_c4"}));
}

TEST_F(MidiBoard, ABadMapLineIsNamedAndTheOtherLinesPlay) {
  const auto packaged = root / "packaged_map.txt";
  ASSERT_TRUE(Files::WriteText(packaged.string(), "36 pads_1_c1\n38 pads_9_b1\n40 pads_1_b2\n"));
  ASSERT_TRUE(Files::Delete((root / "midi_map.txt").string()));
  LogCapture log;
  StartMidi(packaged.string());
  EXPECT_TRUE(log.Has(LogLevel::Error, "line 2: \"38 pads_9_b1\""));
  EXPECT_TRUE(Files::Exists((root / "midi_map.txt").string())) << "the user's copy is made to edit";
  NoteOn(36, 127);
  NoteOn(38, 127);
  NoteOn(40, 127);
  const auto calls = bridge->CallsOf("Play");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(std::get<std::string>(calls[0].args.at(0)), "pads_1_c1");
  EXPECT_EQ(std::get<std::string>(calls[1].args.at(0)), "pads_1_b2");

  // A file far too large to be a map is refused whole and left as it is.
  const std::string huge = std::string(300 * 1024, '#') + "\n36 pads_1_c1\n";
  ASSERT_TRUE(Files::WriteText((root / "midi_map.txt").string(), huge));
  StartMidi(packaged.string());
  EXPECT_TRUE(log.Has(LogLevel::Error, "more than a map can be"));
  EXPECT_EQ(handOff->Map().Count(), 0);
  EXPECT_EQ(Files::ReadText((root / "midi_map.txt").string()).value_or(""), huge);
}

TEST_F(MidiBoard, ALearnedNoteIsTakenThenPlaysItsNewPadAndIsSavedInTheMap) {
  std::optional<Result<MidiLearn::Learned>> heard;
  MidiLearn::Instance().Start("pads_1_a0", [&heard](const Result<MidiLearn::Learned>& learned) { heard = learned; });
  NoteOn(40, 100);
  EXPECT_TRUE(bridge->CallsOf("Play").empty()) << "the note LEARN waits for plays nothing";
  ASSERT_TRUE(heard && *heard) << (heard && !*heard ? heard->error().message : "no answer");
  EXPECT_EQ((*heard)->previousPad, "pads_1_b2");
  EXPECT_FALSE(MidiLearn::Instance().IsLearning());
  NoteOff(40);
  NoteOn(40, 127);
  const auto calls = bridge->CallsOf("Play");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(std::get<std::string>(calls[0].args.at(0)), "pads_1_a0");
  EXPECT_EQ(MidiLearn::Instance().NotesOf("pads_1_b2"), std::vector<int>{});
  // A run that starts later reads it from the file.
  StartMidi(std::string(DRUMPADS_BINARY_DIR) + "/content/midi_map.txt");
  EXPECT_EQ(handOff->Map().Find(40), "pads_1_a0");
}

TEST_F(MidiBoard, AMapThatCannotBeReadIsLeftAsItIsAndNothingIsLearned) {
  const std::string map = (root / "midi_map.txt").string();
  const std::string huge = std::string(300 * 1024, '#') + "\n36 pads_1_c1\n";
  ASSERT_TRUE(Files::WriteText(map, huge));
  const auto learned = handOff->Learn(40, "pads_1_a0");
  ASSERT_FALSE(learned);
  EXPECT_NE(learned.error().message.find(map), std::string::npos) << learned.error().message;
  EXPECT_EQ(Files::ReadText(map).value_or(""), huge);
  // What played before still plays.
  NoteOn(40, 127);
  const auto calls = bridge->CallsOf("Play");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(std::get<std::string>(calls[0].args.at(0)), "pads_1_b2");
  EXPECT_FALSE(handOff->Learn(40, "pads_3_a0")) << "no such pad";
}

TEST_F(MidiBoard, ThePadSoundsAtTheNotesArrivalNotWhenItIsHandled) {
  clock = 123'456;
  handOff->Inject({0x99, 36, 100, 70, 100});
  clock = 999'999;  // the main thread gets to them later
  SDL_Event event;
  while (SDL_PollEvent(&event)) handOff->Dispatch(event);
  std::vector<std::int64_t> arrivals;
  for (const auto& call : bridge->Calls()) {
    if (call.method != "Play" && call.method != "PlayLoop") continue;
    ASSERT_GE(call.args.size(), 3u) << call.method;  // a fourth: the strength of a soft note
    arrivals.push_back(std::get<std::int64_t>(call.args[2]));
  }
  // The loop pad c4 too.
  EXPECT_EQ(arrivals, (std::vector<std::int64_t>{123'456, 123'456}));
}

}  // namespace
}  // namespace dp
