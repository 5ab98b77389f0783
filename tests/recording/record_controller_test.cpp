#include "recording/record_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "board/board_fixture.h"
#include "board/pad_touch.h"
#include "board/records.h"
#include "services/device/device.h"
#include "services/files/files.h"
#include "services/log/log.h"

namespace dp {
namespace {

class Recorder : public BoardTest {
 protected:
  Recorder() {
    RecordController::SetNow([] { return std::string("2026-12-23_22-41-07"); });
  }
  ~Recorder() override { RecordController::SetNow(nullptr); }

  void Start() {
    WriteKit(MakeKit());
    BuildScreen();
    Node& icon = engine->Screen().AddChild("iconRecord");
    iconRecord = &icon.Add<ImageView>();
    recorder->iconRecord = iconRecord;
    recorder->kitController = kits;
    Step(3);
    bridge->Clear();
  }

  // The recording saved under id, read as the recordings tab reads it.
  Records Saved(const std::string& id) {
    auto take = RecordController::ReadRecord(id);
    EXPECT_TRUE(take) << take.error().message;
    return take ? *take : Records{};
  }

  // A take on the board: REC, the touches of each frame, then STOP.
  void RecordFrames(const std::vector<std::vector<std::string>>& frames) {
    board->btnStartRecorder();
    for (const auto& touches : frames) {
      Step();
      for (const auto& id : touches) PadOf(id).OnPointerDown();
    }
    board->btnClickStop();
  }

  std::vector<std::string> SavedFiles() const { return SavedFilesIn(RecordController::FolderPath()); }
  static std::vector<std::string> SavedFilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // Which pads the board's playback touches in each of the next frames.
  std::vector<std::vector<std::string>> PlaybackFrames(int frames) {
    std::vector<std::vector<std::string>> played;
    for (int i = 0; i < frames; ++i) {
      bridge->Clear();
      Step();
      std::vector<std::string> ids;
      for (const char* method : {"Play", "PlayLoop"}) {
        for (const auto& call : bridge->CallsOf(method)) ids.push_back(std::get<std::string>(call.args.at(0)));
      }
      played.push_back(ids);
    }
    return played;
  }

  ImageView* iconRecord = nullptr;
};

// REC and STOP alone give the group event and a stop for every pad: nothing
// that plays back, so nothing is saved and no id is spent.
TEST_F(Recorder, AnEmptyTakeIsNotSavedAndSaysSo) {
  Start();
  board->SetPadsToGroup_2();
  board->btnStartRecorder();
  Step(2);
  PadOf("pads_2_a0").OnPointerDown();
  board->SetPadsToGroup_1();
  board->btnClickStop();
  // Touched, so saved; then the same without the touch.
  EXPECT_EQ(SavedFiles(), std::vector<std::string>{"UserRecord_1.txt"});
  bridge->Clear();
  board->btnStartRecorder();
  Step(2);
  board->SetPadsToGroup_2();
  board->btnClickStop();
  EXPECT_EQ(SavedFiles(), std::vector<std::string>{"UserRecord_1.txt"});
  EXPECT_EQ(store->GetInt("CounterRecorded"), 1);
  EXPECT_TRUE(recorder->UnsavedTakes().empty());
  EXPECT_EQ(Toasts(), (std::vector<std::string>{"Start Recording..", "Nothing recorded"}));
  // Nor on the way out.
  board->btnStartRecorder();
  Step();
  EXPECT_TRUE(recorder->SaveBeforeExit());
  EXPECT_EQ(SavedFiles(), std::vector<std::string>{"UserRecord_1.txt"});
}

TEST_F(Recorder, StopSavesTheGroupTheTouchAndEveryPadsStopAtTheStopTime) {
  Start();
  board->SetPadsToGroup_2();
  board->btnStartRecorder();
  Step();
  PadOf("pads_2_b1").OnPointerDown();
  Step();
  board->btnClickStop();

  const Records take = Saved("UserRecord_1");
  EXPECT_EQ(take.id, "UserRecord_1");
  EXPECT_EQ(take.name, "Record 2026-12-23_22-41-07");
  EXPECT_EQ(take.kitId, "DefaultKit");
  EXPECT_EQ(take.kitName, "Belvaro");
  EXPECT_FLOAT_EQ(take.timeLength, 0.04f);
  ASSERT_EQ(take.itemRecord.size(), 32u);
  EXPECT_EQ(take.itemRecord[0], (Record{0, "PADS_2", false, true}));
  EXPECT_EQ(take.itemRecord[1], (Record{0.02f, "pads_2_b1", false, true}));
  std::set<std::string> stopped;
  for (std::size_t i = 2; i < take.itemRecord.size(); ++i) {
    const Record& event = take.itemRecord[i];
    EXPECT_EQ(event.time, take.timeLength);
    EXPECT_FALSE(event.Play);
    EXPECT_FALSE(event.isLoop);
    stopped.insert(event.idDrum);
  }
  EXPECT_EQ(stopped.size(), 30u);
  EXPECT_EQ(store->GetInt("CounterRecorded"), 1);
  EXPECT_EQ(Toasts(), (std::vector<std::string>{"Start Recording..", "Stop Recording.."}));
  // One request from the recorder, one from the stop button.
  EXPECT_EQ(bridge->CallsOf("ShowInterstitialAds").size(), 2u);
  // The file is the text of the recording itself, whole.
  auto text = Files::ReadText(RecordController::FilePath("UserRecord_1"));
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, take.ToJson());
  EXPECT_TRUE(text->starts_with(R"({"name":"Record 2026-12-23_22-41-07","id":"UserRecord_1","timeLength":0.04,)"));
}

// A take keeps how hard each pad was struck, and its playback strikes as
// hard again, so the pad player picks the layer that was heard.
TEST_F(Recorder, ATouchIsSavedAtItsStrengthAndPlaysBackAtIt) {
  Start();
  board->btnStartRecorder();
  const float struck[] = {0.33333f, 1.0f, 0.99996f, 0.0f};
  for (const float strength : struck) {
    Step();
    PadOf("pads_1_a0").Strike({.source = PadTouch::Source::Pointer, .strength = strength});
  }
  // Playback takes a frame for the group event first: room for it.
  Step(3);
  board->btnClickStop();
  const Records take = Saved("UserRecord_1");
  std::vector<float> kept;
  for (const Record& event : take.itemRecord)
    if (event.idDrum == "pads_1_a0" && event.Play) kept.push_back(event.strength);
  // To a thousandth: a tap a hair off the centre is a full strike.
  EXPECT_EQ(kept, (std::vector<float>{0.333f, 1.0f, 1.0f, 0.0f}));
  auto text = Files::ReadText(RecordController::FilePath("UserRecord_1"));
  ASSERT_TRUE(text);
  EXPECT_TRUE(text->contains(R"("strength":0.333})")) << *text;

  board->PlayItemRecorded(take);
  std::vector<float> played;
  for (int frame = 0; frame < 20 && played.size() < kept.size(); ++frame) {
    bridge->Clear();
    Step();
    // A full strike's call carries no strength, as it did before strengths.
    for (const auto& call : bridge->CallsOf("Play"))
      played.push_back(call.args.size() > 3 ? std::get<float>(call.args[3]) : 1.0f);
  }
  EXPECT_EQ(played, kept);
}

// The clock the takes are named after: to the second.
TEST(RecordClock, NamesATakeToTheSecond) {
  RecordController::SetNow(nullptr);
  const std::string now = RecordController::Now();
  ASSERT_EQ(now.size(), 19u) << now;
  for (std::size_t i : {4u, 7u}) EXPECT_EQ(now[i], '-') << now;
  EXPECT_EQ(now[10], '_') << now;
  for (std::size_t i : {13u, 16u}) EXPECT_EQ(now[i], '-') << now;
}

TEST_F(Recorder, TwoTouchesOfOneFrameShareATimeAndReplayOneFrameApart) {
  Start();
  RecordFrames({{}, {"pads_1_a0", "pads_1_b1"}, {}, {"pads_1_c4"}, {}, {}});
  const Records take = Saved("UserRecord_1");
  ASSERT_GE(take.itemRecord.size(), 4u);
  EXPECT_EQ(take.itemRecord[1], (Record{0.04f, "pads_1_a0", false, true}));
  EXPECT_EQ(take.itemRecord[2], (Record{0.04f, "pads_1_b1", false, true}));
  EXPECT_EQ(take.itemRecord[3].idDrum, "pads_1_c4");
  EXPECT_TRUE(take.itemRecord[3].isLoop);

  board->PlayItemRecorded(take);
  // Frame 1 replays the group, then a0 at 0.04 s, b1 a frame late, c4 on
  // time; at 0.12 s the take starts over.
  const std::vector<std::vector<std::string>> expected = {{}, {"pads_1_a0"}, {"pads_1_b1"}, {"pads_1_c4"}, {}, {},
                                                          {}, {"pads_1_a0"}};
  EXPECT_EQ(PlaybackFrames(8), expected);
}

TEST_F(Recorder, IdsOnlyGrowAlsoAfterADeletion) {
  Start();
  for (int i = 0; i < 3; ++i) RecordFrames({{"pads_1_a0"}});
  EXPECT_EQ(SavedFiles(), (std::vector<std::string>{"UserRecord_1.txt", "UserRecord_2.txt", "UserRecord_3.txt"}));
  ASSERT_TRUE(Files::Delete(RecordController::FilePath("UserRecord_2")));
  RecordFrames({{"pads_1_b0"}});
  EXPECT_EQ(Saved("UserRecord_4").itemRecord.at(1).idDrum, "pads_1_b0");
  EXPECT_EQ(store->GetInt("CounterRecorded"), 4);

  // A take without an event saves nothing and spends no id.
  recorder->StartRecord();
  recorder->StopRecording();
  EXPECT_EQ(store->GetInt("CounterRecorded"), 4);
  EXPECT_EQ(SavedFiles().size(), 3u);
}

TEST_F(Recorder, LostSettingsNeverWriteOverAKeptRecording) {
  Start();
  for (int i = 0; i < 2; ++i) RecordFrames({{"pads_1_a0"}});
  const std::string first = *Files::ReadText(RecordController::FilePath("UserRecord_1"));
  store->Delete("CounterRecorded");
  RecordFrames({{"pads_2_c4"}});
  EXPECT_EQ(*Files::ReadText(RecordController::FilePath("UserRecord_1")), first);
  EXPECT_EQ(Saved("UserRecord_3").itemRecord.at(1).idDrum, "pads_2_c4");
  EXPECT_EQ(store->GetInt("CounterRecorded"), 3);

  // A damaged counter counts from 0 again, past the files still there.
  store->SetInt("CounterRecorded", -7);
  RecordFrames({{"pads_2_c3"}});
  EXPECT_EQ(Saved("UserRecord_4").itemRecord.at(1).idDrum, "pads_2_c3");
  EXPECT_EQ(*Files::ReadText(RecordController::FilePath("UserRecord_1")), first);
}

TEST_F(Recorder, APlaceThatSomethingElseHoldsIsPassedOverAndLeftAsItWas) {
  Start();
  RecordFrames({{"pads_1_a0"}});
  const std::string first = *Files::ReadText(RecordController::FilePath("UserRecord_1"));
  // Something that is not a recording holds the next file's place.
  const std::string blocked = RecordController::FilePath("UserRecord_2");
  std::filesystem::create_directories(blocked);
  ASSERT_TRUE(Files::WriteText(blocked + "/keep", "x"));

  RecordFrames({{"pads_1_b1"}});
  EXPECT_EQ(SavedFiles(), (std::vector<std::string>{"UserRecord_1.txt", "UserRecord_2.txt", "UserRecord_3.txt"}));
  EXPECT_EQ(*Files::ReadText(RecordController::FilePath("UserRecord_1")), first);
  EXPECT_TRUE(Files::IsFile(blocked + "/keep"));
  EXPECT_EQ(Saved("UserRecord_3").itemRecord.at(1).idDrum, "pads_1_b1");
  EXPECT_EQ(store->GetInt("CounterRecorded"), 3);
  EXPECT_EQ(Toasts().back(), "Stop Recording..");
}

// A full or read-only disk: the write fails, the toast says the take was not
// saved and why, and the take stays in memory until a save can write it.
TEST_F(Recorder, ATakeThatCannotBeWrittenSaysSoAndIsKeptForTheNextSave) {
  Start();
  RecordFrames({{"pads_1_a0"}});
  std::string folder = RecordController::FolderPath();
  folder.pop_back();
  std::filesystem::rename(folder, folder + ".aside");
  ASSERT_TRUE(Files::WriteText(folder, "in the way"));

  LogCapture log;
  Log::SetQuiet(true);
  RecordFrames({{"pads_1_b1"}, {"pads_2_c3"}});
  EXPECT_EQ(Toasts().back(), "Record not saved!! Not a directory");
  // No half file of it anywhere, the older recording as it was.
  EXPECT_EQ(SavedFilesIn(folder + ".aside"), std::vector<std::string>{"UserRecord_1.txt"});
  ASSERT_EQ(recorder->UnsavedTakes().size(), 1u);
  EXPECT_EQ(recorder->UnsavedTakes()[0].itemRecord.at(1).idDrum, "pads_1_b1");
  // Still refused on the way out: said in the log, the take still kept.
  EXPECT_FALSE(recorder->SaveBeforeExit());
  Log::SetQuiet(false);
  EXPECT_TRUE(log.Has(LogLevel::Error, "could not be written"));
  EXPECT_EQ(recorder->UnsavedTakes().size(), 1u);

  std::filesystem::remove(folder);
  std::filesystem::rename(folder + ".aside", folder);
  RecordFrames({{"pads_1_c0"}});
  EXPECT_EQ(Toasts().back(), "Stop Recording..");
  EXPECT_EQ(Saved("UserRecord_2").itemRecord.at(2).idDrum, "pads_2_c3");
  EXPECT_EQ(Saved("UserRecord_3").itemRecord.at(1).idDrum, "pads_1_c0");
  EXPECT_TRUE(recorder->UnsavedTakes().empty());
}

// The app's quit notice (its exit button, the window's close and SIGTERM or
// SIGINT all end in it) and the end of the board screen save a running take
// with the same save as STOP, and say nothing: the app is going.
TEST_F(Recorder, ATakeRunningAtAQuitOrAtTheEndOfTheScreenIsSaved) {
  Start();
  board->btnStartRecorder();
  Step();
  PadOf("pads_1_a0").OnPointerDown();
  Step(4);
  bridge->Clear();
  Device::Instance().NotifyQuit();
  EXPECT_FALSE(recorder->isRecording);
  const Records quit = Saved("UserRecord_1");
  EXPECT_EQ(quit.itemRecord, (std::vector<Record>{{0, "PADS_1", false, true}, {0.02f, "pads_1_a0", false, true}}));
  EXPECT_FLOAT_EQ(quit.timeLength, 0.1f);
  EXPECT_EQ(quit.kitName, "Belvaro");
  EXPECT_EQ(store->GetInt("CounterRecorded"), 1);
  EXPECT_EQ(Toasts(), std::vector<std::string>{});

  board->btnStartRecorder();
  Step();
  PadOf("pads_1_b1").OnPointerDown();
  Step();
  // The catalogue may go before the recorder; the take keeps its kit.
  kits->GetNode().DestroyImmediate();
  EXPECT_EQ(Saved("UserRecord_2").itemRecord.at(1).idDrum, "pads_1_b1");
  EXPECT_EQ(Saved("UserRecord_2").kitId, "DefaultKit");
  EXPECT_EQ(Saved("UserRecord_2").kitName, "Belvaro");
  EXPECT_EQ(store->GetInt("CounterRecorded"), 2);
}

TEST_F(Recorder, ARecordingOfAnotherKitPlaysTheSameIdsOnTheKitInUse) {
  Start();
  Records take;
  take.kitId = "UserKit_7";
  take.kitName = "Gone";
  take.timeLength = 0.2f;
  take.itemRecord = {{0, "PADS_2", false, true}, {0.02f, "pads_2_b3", false, true}, {0.04f, "pads_1_a1", true, true}};
  board->PlayItemRecorded(take);
  const auto played = PlaybackFrames(3);
  EXPECT_EQ(board->groupActive, 2);
  EXPECT_EQ(played, (std::vector<std::vector<std::string>>{{}, {"pads_2_b3"}, {"pads_1_a1"}}));
  // The pad's own loop flag of today decides: a1 is no loop pad in this kit.
  EXPECT_FALSE(PadOf("pads_1_a1").loop());
}

TEST_F(Recorder, UnknownPadsAreSkippedOneFrameEach) {
  Start();
  Records take;
  take.timeLength = 1;
  take.itemRecord = {{0, "pads_3_a0", false, true},
                     {0, "", false, true},
                     {0, "pads_1_z9", false, false},
                     {0, "pads_1_a2", false, true}};
  board->PlayItemRecorded(take);
  const auto played = PlaybackFrames(5);
  EXPECT_EQ(played, (std::vector<std::vector<std::string>>{{}, {}, {}, {"pads_1_a2"}, {}}));
}

TEST_F(Recorder, PlaybackStartsOverAtTheTakesLength) {
  Start();
  RecordFrames({{"pads_1_a3"}, {}, {"pads_1_b2"}, {}, {}});
  const Records take = Saved("UserRecord_1");
  EXPECT_FLOAT_EQ(take.timeLength, 0.1f);
  board->PlayItemRecorded(take);
  // The group event at time 0 takes the first frame, so a3 comes a frame
  // late the first time; from the start-over at 0.1 s on, every event is on
  // its frame, five frames a round.
  const std::vector<std::vector<std::string>> expected = {
      {}, {"pads_1_a3"}, {"pads_1_b2"}, {}, {}, {"pads_1_a3"}, {}, {"pads_1_b2"}, {}, {}};
  EXPECT_EQ(PlaybackFrames(10), expected);
}

TEST_F(Recorder, TheIconBlinksRedAndWhiteWhileRecording) {
  Start();
  const Color red{1, 0, 0, 1}, white{1, 1, 1, 1};
  board->btnStartRecorder();
  EXPECT_EQ(iconRecord->color, white);
  // The frames at which the colour changes, and to what.
  std::vector<std::pair<int, Color>> changes;
  Color last = iconRecord->color;
  for (int frame = 1; frame <= 160; ++frame) {
    Step();
    if (iconRecord->color != last) changes.emplace_back(frame, last = iconRecord->color);
    EXPECT_EQ(recorder->colorIconRed, iconRecord->color == red);
  }
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes[0].second, red);
  EXPECT_EQ(changes[1].second, white);
  EXPECT_EQ(changes[2].second, red);
  // About once a second: fifty frames, give or take the rounding of the sum.
  int previous = 0;
  for (const auto& [frame, color] : changes) {
    EXPECT_GE(frame - previous, 50);
    EXPECT_LE(frame - previous, 51);
    previous = frame;
  }
  board->btnClickStop();
  EXPECT_EQ(iconRecord->color, white);
  EXPECT_FALSE(recorder->colorIconRed);
  Step(60);
  EXPECT_EQ(iconRecord->color, white);
}

TEST_F(Recorder, StartAndStopAreIdempotent) {
  Start();
  board->btnStartRecorder();
  Step(5);
  recorder->StartRecord();
  EXPECT_EQ(recorder->listItemRecord.size(), 1u);
  EXPECT_FLOAT_EQ(recorder->timeRecording, 0.1f);
  board->btnClickStop();
  bridge->Clear();
  recorder->StopRecording();
  EXPECT_TRUE(Toasts().empty());
  EXPECT_TRUE(bridge->CallsOf("ShowInterstitialAds").empty());
  // Nothing was touched: nothing saved, no id spent.
  EXPECT_EQ(store->GetInt("CounterRecorded"), 0);
}

TEST_F(Recorder, TheBoardPlaysASavedRecordingByItsId) {
  Start();
  RecordFrames({{}, {"pads_1_c1"}, {}});
  Engine::SendMessage("Board", "PlayItemRecorded", "UserRecord_1");
  const auto played = PlaybackFrames(2);
  EXPECT_EQ(board->playing, Playing::PlayRecorded);
  EXPECT_EQ(played, (std::vector<std::vector<std::string>>{{}, {"pads_1_c1"}}));

  board->btnClickStop();
  LogCapture log;
  Log::SetQuiet(true);
  Engine::SendMessage("Board", "PlayItemRecorded", "UserRecord_9");
  Step();
  Log::SetQuiet(false);
  EXPECT_EQ(board->playing, Playing::None);
  EXPECT_TRUE(log.Has(LogLevel::Error, "Read Record "));
}

TEST_F(Recorder, IdsThatReachOutsideTheFolderAreRefused) {
  Start();
  // A file that would parse as a recording lies beside the folder.
  Records stray;
  stray.timeLength = 1;
  stray.itemRecord = {{0, "pads_1_a0", false, true}};
  ASSERT_TRUE(Files::WriteText(dataDir + "/stray.txt", stray.ToJson()));
  ASSERT_TRUE(Files::CreateFolders(RecordController::FolderPath()));
  for (const std::string id : {"../stray", "", "..", "a/b", "a\\b"}) {
    auto take = RecordController::ReadRecord(id);
    ASSERT_FALSE(take) << id;
    EXPECT_NE(take.error().message.find("Read Record Record id"), std::string::npos) << take.error().message;
  }
  EXPECT_TRUE(RecordController::CheckId("UserRecord_12"));
}

}  // namespace
}  // namespace dp
