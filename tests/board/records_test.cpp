#include "board/records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "services/files/files.h"
#include "services/log/log.h"
#include "support/temp_folder.h"

namespace dp {
namespace {

Records TakeOfThree() {
  Records take;
  take.name = "Record 2026-12-23_22-41";
  take.id = "UserRecord_3";
  take.timeLength = 0.06f + 0.02f;
  take.kitId = "DefaultKit";
  take.kitName = "Belvaro \"B\"";
  take.itemRecord = {{0, "PADS_1", false, true}, {0.02f, "pads_1_c4", true, true}, {0.06f, "pads_1_c4", false, false}};
  return take;
}

TEST(RecordingFile, IsCompactWithKeysInOrderAndShortestFloatTimes) {
  EXPECT_EQ(TakeOfThree().ToJson(),
            R"({"name":"Record 2026-12-23_22-41","id":"UserRecord_3","timeLength":0.08,"kitId":"DefaultKit",)"
            R"("kitName":"Belvaro \"B\"","itemRecord":[{"time":0.0,"idDrum":"PADS_1","isLoop":false,"Play":true},)"
            R"({"time":0.02,"idDrum":"pads_1_c4","isLoop":true,"Play":true},)"
            R"({"time":0.06,"idDrum":"pads_1_c4","isLoop":false,"Play":false}]})");
}

// The tempo is an optional field after the events: a take without one keeps
// its text to the byte, one with it reads back, and an old reader's view of
// the head is unchanged.
TEST(RecordingFile, KeepsAnOptionalTempoAfterTheEvents) {
  Records take = TakeOfThree();
  EXPECT_FALSE(take.ToJson().contains("bpm"));
  EXPECT_EQ(take.BpmOrDefault(), 120);
  take.bpm = 92.5f;
  const std::string text = take.ToJson();
  EXPECT_TRUE(text.ends_with(R"("Play":false}],"bpm":92.5})")) << text;
  auto back = Records::Parse(text);
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(*back, take);
  EXPECT_EQ(back->BpmOrDefault(), 92.5f);
  auto odd = Records::Parse(R"({"bpm":"fast","itemRecord":[]})");
  ASSERT_TRUE(odd);
  EXPECT_FALSE(odd->bpm);
  auto zero = Records::Parse(R"({"bpm":0,"itemRecord":[]})");
  ASSERT_TRUE(zero);
  EXPECT_EQ(zero->BpmOrDefault(), 120);
}

// A strike's strength is an optional key after an event's four: a take of
// full strikes, as every take was before, reads and writes to the byte; a
// softer strike keeps its strength; a stored value no strike has is read as
// the nearest that is, a mistyped one as full.
TEST(RecordingFile, KeepsAStrikesStrengthOnlyWhenItIsLessThanFull) {
  const std::string old =
      R"({"name":"Record 2026-12-23_22-41","id":"UserRecord_3","timeLength":0.08,"kitId":"DefaultKit",)"
      R"("kitName":"Belvaro \"B\"","itemRecord":[{"time":0.0,"idDrum":"PADS_1","isLoop":false,"Play":true},)"
      R"({"time":0.02,"idDrum":"pads_1_c4","isLoop":true,"Play":true},)"
      R"({"time":0.06,"idDrum":"pads_1_c4","isLoop":false,"Play":false}],"bpm":92.5})";
  auto read = Records::Parse(old);
  ASSERT_TRUE(read) << read.error().message;
  for (const Record& event : read->itemRecord) EXPECT_EQ(event.strength, 1.0f);
  EXPECT_EQ(read->ToJson(), old);

  Records take = TakeOfThree();
  take.itemRecord[1].strength = 0.252f;
  take.itemRecord.push_back({0.07f, "pads_2_a0", false, true, 0});
  const std::string text = take.ToJson();
  EXPECT_TRUE(text.contains(R"({"time":0.02,"idDrum":"pads_1_c4","isLoop":true,"Play":true,"strength":0.252})"))
      << text;
  EXPECT_TRUE(text.contains(R"("Play":true,"strength":0.0}])")) << text;
  auto back = Records::Parse(text);
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(*back, take);

  const std::vector<std::pair<std::string, float>> stored = {
      {R"("strength":0.5)", 0.5f},    {R"("strength":1.5)", 1.0f},  {R"("strength":-2)", 0.0f},
      {R"("strength":"loud")", 1.0f}, {R"("strength":null)", 1.0f}, {R"("strength":[0.5])", 1.0f},
  };
  for (const auto& [field, strength] : stored) {
    auto event = Records::Parse(R"({"itemRecord":[{)" + field + R"(,"time":1,"idDrum":"pads_1_a0","Play":true}]})");
    ASSERT_TRUE(event) << field;
    EXPECT_EQ(event->itemRecord.at(0).strength, strength) << field;
  }
}

TEST(RecordingFile, ReadsBackWhatItWroteToTheLastBitOfEveryTime) {
  Records take = TakeOfThree();
  // Frame times summed in single precision are not short decimals.
  float time = 0;
  for (int frame = 0; frame < 1000; ++frame) {
    time += 0.02f;
    take.itemRecord.push_back({time, "pads_2_a" + std::to_string(frame % 5), frame % 3 == 0, frame % 2 == 0,
                               frame % 4 == 0 ? 1.0f : static_cast<float>(frame % 1000) / 1000});
  }
  take.timeLength = time;
  auto back = Records::Parse(take.ToJson());
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(*back, take);
}

TEST(RecordingFile, TakesKeysInAnyOrderAndMissingOnesAsAbsent) {
  auto take = Records::Parse(R"({"itemRecord":[{"Play":true,"idDrum":"pads_1_a0","time":1.5},{}],"id":"UserRecord_9",)"
                             R"("timeLength":"long","extra":[1,2]})");
  ASSERT_TRUE(take) << take.error().message;
  EXPECT_EQ(take->id, "UserRecord_9");
  EXPECT_EQ(take->name, "");
  EXPECT_EQ(take->kitId, "");
  EXPECT_EQ(take->timeLength, 0);
  EXPECT_EQ(take->itemRecord, (std::vector<Record>{{1.5f, "pads_1_a0", false, true}, {0, "", false, false}}));
}

TEST(RecordingFile, RefusesWhatIsNoRecordingSayingWhy) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "parse"},
      {"{\"id\":\"UserRecord_1\",\"itemRecord\":[{\"time\":0", "parse"},
      {"[1,2,3]", "not a JSON object"},
      {R"({"itemRecord":[{"time":0},"pads_1_a0"]})", "event 1 of the recording is not an object"},
      {R"({"itemRecord":[[[[[{}]]]]]})", "event 0 of the recording is not an object"},
      {R"({"extra":[[[[[{}]]]]],"itemRecord":[{}]})", "nests deeper than 4 levels"},
      {std::string(65, ' '), "bytes"},
      // A file of empty events makes no more than the ceiling of them.
      {R"({"itemRecord":[{},{},{},{},{}]})", "more than 4 events"},
  };
  // The same caps as a real file's, scaled down.
  const JsonLimits limits{.maxBytes = 64, .maxDepth = Records::kLimits.maxDepth};
  for (const auto& [text, why] : cases) {
    auto take = Records::Parse(text, limits, 4);
    ASSERT_FALSE(take) << text.substr(0, 60);
    EXPECT_NE(take.error().message.find(why), std::string::npos) << take.error().message;
  }
}

TEST(RecordingFile, NumbersPastTheFloatRangeAreClampedNotUndefined) {
  auto take = Records::Parse(R"({"timeLength":1e300,"itemRecord":[{"time":-1e300}]})");
  ASSERT_TRUE(take);
  EXPECT_TRUE(std::isfinite(take->timeLength));
  EXPECT_GT(take->timeLength, 1e38f);
  EXPECT_LT(take->itemRecord.at(0).time, -1e38f);
}

// The recorder keeps up to kMaxEvents events and the reader takes every file
// it can write: a take of a million strikes (some 60 MB, far past what a
// fixed cap of a few megabytes held) is written and read back whole.
TEST(RecordingFile, AMillionStrikesAreWrittenAndReadBackWhole) {
  test::TempFolder folder("records_test");
  Records take = TakeOfThree();
  take.itemRecord.clear();
  constexpr int kStrikes = 1'000'000;
  take.itemRecord.reserve(kStrikes);
  for (int i = 0; i < kStrikes; ++i) {
    take.itemRecord.push_back({static_cast<float>(i / 50) * 0.02f + 1000.0f,
                               (i % 2 ? "pads_2_c" : "pads_1_b") + std::to_string(i % 5), i % 7 == 0, i % 3 != 0,
                               i % 2 ? 1.0f : static_cast<float>(i % 997) / 1000});
  }
  take.timeLength = take.itemRecord.back().time + 0.02f;
  const std::string path = folder.At("UserRecord_3.txt");
  ASSERT_TRUE(Files::WriteText(path, take.ToJson()));
  const auto size = std::filesystem::file_size(path);
  EXPECT_GT(size, 50u << 20);
  EXPECT_LT(size, kStrikes * Records::kMaxEventBytes);
  auto back = Records::Read(path);
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(*back, take);
  EXPECT_GE(Records::kMaxEvents, 4u * kStrikes) << "the ceiling is far above a million";
}

// What a list shows costs the head of a take, however long it is; keys in
// another order are read whole, and a damaged tail is found by a whole read.
TEST(RecordingFile, TheHeadIsReadWithoutTheRestWhenItComesFirst) {
  const Records take = TakeOfThree();
  bool isWhole = true;
  auto head = Records::ParseHead(take.ToJson(), isWhole);
  ASSERT_TRUE(head) << head.error().message;
  EXPECT_FALSE(isWhole);
  Records expected = take;
  expected.itemRecord.resize(1);
  EXPECT_EQ(*head, expected);

  const std::string cut = take.ToJson().substr(0, take.ToJson().size() - 30);
  EXPECT_TRUE(Records::ParseHead(cut, isWhole));
  EXPECT_FALSE(Records::Parse(cut));

  const std::string later = R"({"itemRecord":[{"time":1,"idDrum":"pads_1_a0","Play":true},{}],"name":"N","id":"I",)"
                            R"("timeLength":2,"kitId":"K","kitName":"KN"})";
  auto whole = Records::ParseHead(later, isWhole);
  ASSERT_TRUE(whole) << whole.error().message;
  EXPECT_TRUE(isWhole);
  EXPECT_EQ(*whole, *Records::Parse(later));
  EXPECT_FALSE(Records::ParseHead("[]", isWhole));
}

TEST(RecordingFolder, SkipsFilesThatAreNoRecordingAndNamesThem) {
  test::TempFolder folder("records_test");
  ASSERT_TRUE(Files::WriteText(folder.At("UserRecord_1.txt"), TakeOfThree().ToJson()));
  ASSERT_TRUE(Files::WriteText(folder.At("UserRecord_2.txt"), "{\"name\":\"Record 2026"));
  ASSERT_TRUE(Files::WriteText(folder.At("UserRecord_3.txt"), "{}"));
  ASSERT_TRUE(Files::WriteText(folder.At("UserRecord_4.txt"), R"({"itemRecord":[7]})"));
  Records other = TakeOfThree();
  other.id = "UserRecord_5";
  ASSERT_TRUE(Files::WriteText(folder.At("UserRecord_5.txt"), other.ToJson()));

  LogCapture log;
  Log::SetQuiet(true);
  const std::vector<Records> found = Records::ReadFolder(folder.Path().string());
  Log::SetQuiet(false);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0], TakeOfThree());
  EXPECT_EQ(found[1].id, "UserRecord_5");
  EXPECT_TRUE(log.Has(LogLevel::Warning, "Read Record " + folder.At("UserRecord_2.txt")));
  EXPECT_TRUE(log.Has(LogLevel::Warning, "Read Record " + folder.At("UserRecord_4.txt")));
  // Too short to be a recording: passed over without a word.
  EXPECT_FALSE(log.Has("UserRecord_3.txt"));
  EXPECT_TRUE(Records::ReadFolder(folder.At("missing")).empty());
}

}  // namespace
}  // namespace dp
