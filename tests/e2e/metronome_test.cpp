// The metronome heard through the real program: its clicks in the captured
// master bus, a count-in of one bar before a take, and a take played over the
// click that keeps its strikes where they were played.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "e2e/program_fixture.h"
#include "services/audio/click_track.h"
#include "services/audio/master_bus.h"
#include "services/store/settings_store.h"
#include "support/wav_file.h"

namespace dp {
namespace {

constexpr int kRate = 44100;
// From a request to its sound: the program's buffer (256) and the bus's look-ahead.
constexpr long kFixedDelay = 256 + MasterBus::kLookAheadFrames;
constexpr long kBeat = 22050;  // at 120 BPM
constexpr long kClickFrames = static_cast<long>(ClickTrack::kClickSeconds * kRate);
constexpr long kStrikeFrames = kRate / 20;

// The first sample of every sound that rises above threshold after silence.
// length: how long one sound lasts.
std::vector<long> Onsets(const std::vector<float>& samples, float threshold, long length) {
  std::vector<long> onsets;
  for (long i = 0; i < static_cast<long>(samples.size()); ++i) {
    if (std::abs(samples[static_cast<std::size_t>(i)]) < threshold) continue;
    onsets.push_back(i);
    i += length;
  }
  return onsets;
}

class MetronomeTest : public ProgramTest {
 protected:
  std::multimap<std::string, double> Taps(const std::string& output) const {
    const std::regex tapLine(R"(tap (\S+) at ([0-9.]+) s)");
    std::multimap<std::string, double> taps;
    for (std::sregex_iterator it(output.begin(), output.end(), tapLine), end; it != end; ++it)
      taps.emplace((*it)[1], std::stod((*it)[2]));
    return taps;
  }
};

TEST_F(MetronomeTest, ItsKeyClicksAt120BpmExactly22050SamplesApartWithTheBarAccented) {
  const std::string script =
      "wait 6\n"
      "expect lblKitName text Belvaro\n"
      "key F7\n"
      "expect btnMetronome isOn true\n"
      "expect TopBar/btnMetronome/lblTempo text 120\n"
      "wait 4.3\n"
      "key F7\n"
      "expect btnMetronome isOn false\n"
      "wait 1.5\n";
  const Outcome outcome = Run("--start-screen SplashLoader --audio-capture '" + Path("capture.wav") + "' --script '" +
                              WriteScript(script) + "'");
  ASSERT_EQ(outcome.code, 0) << outcome.output;
  const std::vector<float> left = ReadLeftChannel(Path("capture.wav"));
  const std::vector<long> clicks = Onsets(left, 0.1f, kClickFrames);
  // 4.3 s at two beats a second, and nothing after the key stopped it.
  ASSERT_EQ(clicks.size(), 9u);
  for (std::size_t i = 1; i < clicks.size(); ++i) EXPECT_EQ(clicks[i] - clicks[i - 1], kBeat) << i;
  for (std::size_t i = 0; i < clicks.size(); ++i) {
    const float level = i % 4 == 0 ? ClickTrack::kAccentLevel : ClickTrack::kClickLevel;
    EXPECT_FLOAT_EQ(left[static_cast<std::size_t>(clicks[i])], level) << i;
  }
  // Turning it on and off changes no setting.
  EXPECT_FALSE(StoredHas("MetronomeBpm"));
}

// The frames of a headless run (882 samples) divide 22 050: a tempo whose
// period is no whole number of samples, nor of frames, shows the clicks keep
// the sample clock and not the frame loop.
TEST_F(MetronomeTest, AStoredTempoOfAFractionalPeriodKeepsTheSampleClock) {
  {
    auto store = SettingsStore::Open(Path("settings.sqlite3"));
    ASSERT_TRUE(store);
    (*store)->SetInt("MetronomeBpm", 97);
    (*store)->SetInt("MetronomeBeats", 3);
    ASSERT_TRUE((*store)->Flush());
  }
  const std::string script =
      "wait 6\n"
      "expect lblKitName text Belvaro\n"
      "expect TopBar/btnMetronome/lblTempo text 97\n"
      "key F7\n"
      "wait 10\n"
      "key F7\n"
      "wait 1\n";
  const Outcome outcome = Run("--start-screen SplashLoader --audio-capture '" + Path("capture.wav") + "' --script '" +
                              WriteScript(script) + "'");
  ASSERT_EQ(outcome.code, 0) << outcome.output;
  const std::vector<float> left = ReadLeftChannel(Path("capture.wav"));
  const std::vector<long> clicks = Onsets(left, 0.1f, kClickFrames);
  ASSERT_EQ(clicks.size(), 17u);  // 10 s at 97 a minute
  for (std::size_t n = 0; n < clicks.size(); ++n) {
    EXPECT_EQ(clicks[n] - clicks[0], ClickTrack::BeatOffset(static_cast<std::int64_t>(n), 97, kRate)) << n;
    const float level = n % 3 == 0 ? ClickTrack::kAccentLevel : ClickTrack::kClickLevel;
    EXPECT_FLOAT_EQ(left[static_cast<std::size_t>(clicks[n])], level) << n;
  }
}

// A kit whose pad a0 is a plain step of 0.4 for 50 ms: its onset in the
// capture is the sample its strike sounded at.
class MetronomeTakeTest : public MetronomeTest {
 protected:
  void SetUp() override {
    MetronomeTest::SetUp();
    const Outcome installed = Run("--start-screen SplashLoader --script '" + WriteScript("wait 6\n") + "'");
    ASSERT_EQ(installed.code, 0) << installed.output;
    const std::string kit = Path("data/KitDefault");
    SF_INFO info{.frames = 0, .samplerate = kRate, .channels = 1, .format = SF_FORMAT_WAV | SF_FORMAT_FLOAT};
    SNDFILE* file = sf_open((kit + "/pads_1_a0.wav").c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    std::vector<float> step(kStrikeFrames, 0.4f);
    sf_writef_float(file, step.data(), static_cast<sf_count_t>(step.size()));
    sf_close(file);
    std::ifstream in(kit + "/kit.txt");
    nlohmann::ordered_json document = nlohmann::ordered_json::parse(in, nullptr, false);
    ASSERT_TRUE(document.is_object());
    document["pads_1"]["a0"]["vol"] = 100;
    std::ofstream(kit + "/kit.txt") << document.dump();
    // Half-level clicks: a strike over a click stays under the bus's ceiling,
    // so the capture is the plain sum of the two.
    auto store = SettingsStore::Open(Path("settings.sqlite3"));
    ASSERT_TRUE(store);
    (*store)->SetFloat("MetronomeVolume", kClickGain);
    ASSERT_TRUE((*store)->Flush());
  }
  static constexpr float kClickGain = 0.5f;
};

TEST_F(MetronomeTakeTest, RecCountsOneBarInAndTheTakeKeepsItsStrikesFromTheDownbeat) {
  const std::string script =
      "wait 6\n"
      "expect lblKitName text Belvaro\n"
      "tap btnMetronome\n"
      "wait 1.13\n"
      "tap btnRecord\n"
      "wait 0.1\n"
      "expect CountIn active true\n"
      "expect CountIn/Beat text 1\n"
      "wait 0.6\n"
      "expect CountIn/Beat text 2\n"
      "tap Groups/Pads1/a0\n"
      "wait 1.51\n"
      "expect CountIn active false\n"
      "tap Groups/Pads1/a0\n"
      "wait 0.37\n"
      "tap Groups/Pads1/a0\n"
      "wait 0.5\n"
      "tap btnStop\n"
      "wait 0.5\n"
      "tap btnMetronome\n"
      "wait 0.5\n";
  const Outcome outcome = Run("--start-screen SplashLoader --audio-capture '" + Path("capture.wav") + "' --script '" +
                              WriteScript(script) + "'");
  ASSERT_EQ(outcome.code, 0) << outcome.output;
  const auto taps = Taps(outcome.output);
  ASSERT_EQ(taps.count("Groups/Pads1/a0"), 3u) << outcome.output;
  std::vector<double> strikes;
  for (auto [it, end] = taps.equal_range("Groups/Pads1/a0"); it != end; ++it) strikes.push_back(it->second);
  // Buttons act as the finger lifts, a frame after it came down.
  const double clickOn = taps.find("btnMetronome")->second + 0.02;
  const double recordAt = taps.find("btnRecord")->second + 0.02;
  const double downbeat = recordAt + 2.0;

  // --- the take: its tempo, and its strikes counted from the downbeat; the
  // strike of the count-in is not in it.
  std::ifstream in(Path("data/UserRecord/UserRecord_1.txt"));
  ASSERT_TRUE(in) << "no take";
  const auto take = nlohmann::json::parse(in);
  EXPECT_EQ(take["bpm"], 120);
  // STOP stops every pad: the stops follow the strikes.
  std::vector<nlohmann::json> events;
  for (const auto& event : take["itemRecord"])
    if (event["Play"] == true) events.push_back(event);
  ASSERT_EQ(events.size(), 3u) << take;
  EXPECT_EQ(events[0]["idDrum"], "PADS_1");
  EXPECT_EQ(events[0]["time"], 0);
  for (int i = 1; i <= 2; ++i) {
    EXPECT_EQ(events[i]["idDrum"], "pads_1_a0");
    EXPECT_NEAR(events[i]["time"].get<double>(), strikes[static_cast<std::size_t>(i)] - downbeat, 1e-3) << i;
  }

  // --- the capture: every click where the clock puts it. The clicks of the
  // run started by the toggle until REC restarts it, then the count-in bar
  // from REC on, its fifth beat the take's downbeat; taken away, only the
  // strikes are left.
  std::vector<float> left = ReadLeftChannel(Path("capture.wav"));
  const long firstRun = std::lround(clickOn * kRate) + kFixedDelay;
  const long countIn = std::lround(recordAt * kRate) + kFixedDelay;
  // The last tap is the toggle's, which stops the clicks.
  long stopped = 0;
  for (const auto& [node, at] : taps) stopped = std::max(stopped, std::lround((at + 0.02) * kRate));
  const std::vector<float> click = ClickTrack::MakeClick(kRate, false);
  const std::vector<float> accent = ClickTrack::MakeClick(kRate, true);
  auto subtract = [&](long at, bool isAccent) {
    const std::vector<float>& sound = isAccent ? accent : click;
    for (std::size_t i = 0; i < sound.size() && at + static_cast<long>(i) < static_cast<long>(left.size()); ++i)
      left[static_cast<std::size_t>(at) + i] -= sound[i] * kClickGain;
  };
  int beats = 0;
  for (long at = firstRun; at < countIn; at += kBeat, ++beats) subtract(at, beats % 4 == 0);
  EXPECT_EQ(beats, 3);
  beats = 0;
  for (long at = countIn; at < stopped + kFixedDelay; at += kBeat, ++beats) subtract(at, beats % 4 == 0);
  EXPECT_GE(beats, 7);
  const std::vector<long> heard = Onsets(left, 0.05f, kStrikeFrames);
  ASSERT_EQ(heard.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(heard[i], std::lround(strikes[i] * kRate) + kFixedDelay) << i;
  const long downbeatHeard = countIn + 4 * kBeat;
  for (int i = 1; i <= 2; ++i) {
    const double fromDownbeat = static_cast<double>(heard[static_cast<std::size_t>(i)] - downbeatHeard) / kRate;
    EXPECT_NEAR(events[i]["time"].get<double>(), fromDownbeat, 1e-3) << i;
  }
  // Nothing but the strikes is left: no click away from its sample.
  float rest = 0;
  for (std::size_t i = 0; i < left.size(); ++i) {
    bool isStrike = false;
    for (long at : heard)
      isStrike = isStrike || (static_cast<long>(i) >= at && static_cast<long>(i) < at + kStrikeFrames);
    if (!isStrike) rest = std::max(rest, std::abs(left[i]));
  }
  EXPECT_LT(rest, 1e-4f);
}

TEST_F(MetronomeTakeTest, TheClickGoesIntoTheExportOnlyWhenAskedInTheDialog) {
  const std::string panel = "PlayDialog/Panel/Inner/";
  const std::string script =
      "wait 6\n"
      "expect lblKitName text Belvaro\n"
      "tap btnMetronome\n"
      "down btnMetronome\n"
      "wait 0.7\n"
      "up btnMetronome\n"
      "wait 0.3\n"
      "expect MetronomeDialog active true\n"
      "expect btnMetronome isOn true\n"
      "expect tglClickInExport isOn false\n"
      "tap tglClickInExport\n"
      "tap MetronomeDialog/Panel/Inner/btnClose\n"
      "wait 0.5\n"
      "tap btnRecord\n"
      "wait 2.3\n"
      "tap Groups/Pads1/a0\n"
      "wait 1.2\n"
      "tap btnStop\n"
      "tap btnMetronome\n"
      "wait 0.5\n"
      "tap TopBar/btnPlay\nwait 0.5\n"
      "tap " +
      panel +
      "TAB left/Recorded\nwait 0.5\n"
      "share " +
      Path("take.wav") +
      "\n"
      "tap " +
      panel +
      "TabRecord/RecordList/Content/UserRecord_1/Share\nwait 3\n"
      "expect " +
      panel + "TabRecord/Loading active false\n";
  const Outcome outcome = Run("--start-screen SplashLoader --script '" + WriteScript(script) + "'");
  ASSERT_EQ(outcome.code, 0) << outcome.output;
  {
    auto store = SettingsStore::Open(Path("settings.sqlite3"));
    ASSERT_TRUE(store);
    EXPECT_EQ((*store)->GetInt("MetronomeInExport"), 1);
  }
  std::ifstream in(Path("data/UserRecord/UserRecord_1.txt"));
  ASSERT_TRUE(in) << "no take";
  const auto take = nlohmann::json::parse(in);
  double strike = -1;
  for (const auto& event : take["itemRecord"])
    if (event["Play"] == true && event["idDrum"] == "pads_1_a0") strike = event["time"].get<double>();
  ASSERT_GE(strike, 0) << take;

  // The export from the downbeat on: the accent, a click every half second,
  // and the strike at its time in the take (the delays are whole
  // milliseconds: a sound may land within one of its sample).
  const std::vector<float> exported = ReadLeftChannel(Path("take.wav"));
  ASSERT_FALSE(exported.empty()) << outcome.output;
  EXPECT_NEAR(exported[0], ClickTrack::kAccentLevel * kClickGain, 1e-3);
  const long strikeAt = std::lround(strike * kRate);
  std::vector<long> clicks;
  for (long at : Onsets(exported, 0.1f, kClickFrames))
    if (at < strikeAt - 50 || at > strikeAt + kStrikeFrames) clicks.push_back(at);
  const long length = std::lround(take["timeLength"].get<double>() * kRate);
  ASSERT_EQ(static_cast<long>(clicks.size()), (length + kBeat - 1) / kBeat) << length;
  for (std::size_t i = 0; i < clicks.size(); ++i) EXPECT_EQ(clicks[i], static_cast<long>(i) * kBeat) << i;
  long strikeHeard = -1;
  for (long i = strikeAt - 50; i < strikeAt + 50; ++i)
    if (strikeHeard < 0 && exported[static_cast<std::size_t>(i)] > 0.3f) strikeHeard = i;
  EXPECT_NEAR(strikeHeard, strikeAt, kRate / 1000);
}

}  // namespace
}  // namespace dp
