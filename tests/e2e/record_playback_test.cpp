// A take on the real program: REC, taps across both groups with a loop pad
// and its stop, a group switch, STOP; the saved file holds the events at
// their frames, and playing it back sounds the same as the take did, round
// after round.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "e2e/program_fixture.h"
#include "support/wav_file.h"

namespace dp {
namespace {

constexpr long kRate = 44100;
constexpr long kFrameSamples = kRate / 50;

// The first sample at or after from that is clearly not silence; -1 for none.
long FirstSound(const std::vector<float>& left, long from) {
  for (long i = std::max(0L, from); i < static_cast<long>(left.size()); ++i) {
    if (std::abs(left[static_cast<std::size_t>(i)]) > 1e-3f) return i;
  }
  return -1;
}

// The largest difference between two stretches of the capture.
float LargestDifference(const std::vector<float>& left, long a, long b, long length) {
  float largest = 0;
  for (long k = 0; k < length; ++k) {
    const auto i = static_cast<std::size_t>(a + k), j = static_cast<std::size_t>(b + k);
    if (i >= left.size() || j >= left.size()) return 1e9f;
    largest = std::max(largest, std::abs(left[i] - left[j]));
  }
  return largest;
}

class RecordPlaybackTest : public ProgramTest {};

TEST_F(RecordPlaybackTest, ATakeIsSavedAtItsFramesAndReplaysAsItSounded) {
  // Group 2's c3 is a loop pad of the default kit, group 1 has none.
  const std::string script =
      "wait 6\n"
      "expect lblKitName text Belvaro\n"
      "tap btnRecord\n"
      "wait 0.5\n"
      "tap Groups/Pads1/a0\n"
      "wait 0.4\n"
      "tap Groups/Pads1/b2\n"
      "wait 0.3\n"
      "tap btnPads_2\n"
      "wait 0.5\n"
      "tap Groups/Pads2/c3\n"
      "wait 1.5\n"
      "tap Groups/Pads2/c3/Loop/btnLoopOff\n"
      "wait 0.3\n"
      "tap Groups/Pads2/a1\n"
      "wait 3.2\n"
      "tap btnStop\n"
      "wait 1\n"
      "expect btnPlay active true\n"
      "send DrumManager PlayItemRecorded UserRecord_1\n"
      "wait 0.1\n"
      "expect btnStop active true\n"
      "wait 16\n"
      "tap btnStop\n"
      "wait 0.5\n";
  const Outcome outcome = Run("--start-screen SplashLoader --audio-capture '" + Path("capture.wav") + "' --script '" +
                              WriteScript(script) + "'");
  ASSERT_EQ(outcome.code, 0) << outcome.output;

  // The engine time of every tap, by what was tapped (the stop button twice).
  const std::regex tapLine(R"(tap (\S+) at ([0-9.]+) s)");
  std::multimap<std::string, double> taps;
  for (std::sregex_iterator it(outcome.output.begin(), outcome.output.end(), tapLine), end; it != end; ++it) {
    taps.emplace((*it)[1], std::stod((*it)[2]));
  }
  ASSERT_EQ(taps.size(), 9u) << outcome.output;
  // A button acts when the finger lifts, one frame after it came down.
  const double recordStart = taps.find("btnRecord")->second + 0.02;
  const double recordStop = taps.find("btnStop")->second + 0.02;

  // --- the file
  std::ifstream in(Path("data/UserRecord/UserRecord_1.txt"));
  ASSERT_TRUE(in) << "no recording file";
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.find('\n'), std::string::npos) << "not compact";
  const auto take = nlohmann::ordered_json::parse(text);
  std::vector<std::string> keys;
  for (const auto& [key, value] : take.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"name", "id", "timeLength", "kitId", "kitName", "itemRecord"}));
  EXPECT_EQ(take["id"], "UserRecord_1");
  EXPECT_TRUE(std::regex_match(take["name"].get<std::string>(), std::regex(R"(Record \d{4}-\d\d-\d\d_\d\d-\d\d-\d\d)")))
      << take["name"];
  EXPECT_EQ(take["kitId"], "DefaultKit");
  EXPECT_EQ(take["kitName"], "Belvaro");
  const double length = take["timeLength"].get<double>();
  EXPECT_NEAR(length, recordStop - recordStart, 1e-3);

  auto onFrame = [](double seconds) { return std::abs(seconds * 50 - std::round(seconds * 50)) < 1e-3; };
  EXPECT_TRUE(onFrame(length)) << length;
  const auto& events = take["itemRecord"];
  ASSERT_EQ(events.size(), 7u + 30u) << text;
  double previous = 0;
  for (const auto& event : events) {
    std::vector<std::string> eventKeys;
    for (const auto& [key, value] : event.items()) eventKeys.push_back(key);
    EXPECT_EQ(eventKeys, (std::vector<std::string>{"time", "idDrum", "isLoop", "Play"}));
    const double time = event["time"].get<double>();
    EXPECT_TRUE(onFrame(time)) << event;
    EXPECT_GE(time, previous) << "events out of time order";
    previous = time;
  }
  // What was done, when it was done: pads act as the finger comes down,
  // buttons as it lifts.
  struct Expected {
    const char* id;
    bool isLoop;
    bool play;
    double at;
  };
  const Expected done[] = {
      {"PADS_1", false, true, recordStart},
      {"pads_1_a0", false, true, taps.find("Groups/Pads1/a0")->second},
      {"pads_1_b2", false, true, taps.find("Groups/Pads1/b2")->second},
      {"PADS_2", false, true, taps.find("btnPads_2")->second + 0.02},
      {"pads_2_c3", true, true, taps.find("Groups/Pads2/c3")->second},
      {"pads_2_c3", false, false, taps.find("Groups/Pads2/c3/Loop/btnLoopOff")->second + 0.02},
      {"pads_2_a1", false, true, taps.find("Groups/Pads2/a1")->second},
  };
  for (std::size_t i = 0; i < std::size(done); ++i) {
    EXPECT_EQ(events[i]["idDrum"], done[i].id) << i;
    EXPECT_EQ(events[i]["isLoop"], done[i].isLoop) << i;
    EXPECT_EQ(events[i]["Play"], done[i].play) << i;
    EXPECT_NEAR(events[i]["time"].get<double>(), done[i].at - recordStart, 1e-3) << i;
  }
  // STOP stops every pad, each stop at the stop time.
  for (std::size_t i = std::size(done); i < events.size(); ++i) {
    EXPECT_EQ(events[i]["Play"], false);
    EXPECT_NEAR(events[i]["time"].get<double>(), length, 1e-6);
  }

  // --- playback: the pads were replayed in the order of the take, round
  // after round (the take lasts under 7 s, the playback 16 s).
  const std::regex replayLine(R"(Reac (pads_\d_[abc]\d))");
  std::vector<std::string> replayed;
  for (std::sregex_iterator it(outcome.output.begin(), outcome.output.end(), replayLine), end; it != end; ++it) {
    replayed.push_back((*it)[1]);
  }
  const std::vector<std::string> round = {"pads_1_a0", "pads_1_b2", "pads_2_c3", "pads_2_a1"};
  ASSERT_GE(replayed.size(), 8u) << outcome.output;
  for (std::size_t i = 0; i < replayed.size(); ++i) EXPECT_EQ(replayed[i], round[i % round.size()]) << i;

  // --- the captured sound: the take from its first hit to STOP, then the
  // playback's first round, then its second round a take's length later, are
  // the same sound sample for sample.
  const std::vector<float> left = ReadLeftChannel(Path("capture.wav"));
  ASSERT_FALSE(left.empty());
  const long takeStart = FirstSound(left, std::lround(recordStart * kRate));
  const long takeStop = std::lround(recordStop * kRate);
  ASSERT_GT(takeStart, 0);
  EXPECT_LT(takeStart - std::lround(taps.find("Groups/Pads1/a0")->second * kRate), 2 * kFrameSamples);
  const long playStart = FirstSound(left, takeStop + kRate / 2);
  ASSERT_GT(playStart, takeStop);
  const long span = takeStop - takeStart;
  const long lengthSamples = std::lround(length * 50) * kFrameSamples;
  constexpr long kLead = 64;
  EXPECT_LT(LargestDifference(left, takeStart - kLead, playStart - kLead, span), 1e-4f)
      << "the first round does not sound like the take";
  EXPECT_LT(LargestDifference(left, playStart - kLead, playStart + lengthSamples - kLead, span), 1e-4f)
      << "the second round does not start a take's length after the first";
  // And the hits are where the take had them, to the sample.
  EXPECT_EQ(FirstSound(left, playStart + lengthSamples - kLead), playStart + lengthSamples);
}

}  // namespace
}  // namespace dp
