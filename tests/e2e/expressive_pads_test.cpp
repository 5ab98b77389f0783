// A pad's shaping heard through the real program: the default kit's sounds
// replaced by tones, its kit document given choke numbers, pitch, pan, a
// start, and strength layers, the board struck and its master bus captured.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "e2e/program_fixture.h"
#include "e2e/sample_probe.h"
#include "services/audio/master_bus.h"
#include "support/wav_file.h"

namespace dp {
namespace {

constexpr int kRate = 44100;
// From a strike to its sound: the program's buffer (256) and the bus's look-ahead.
constexpr long kFixedDelay = 256 + MasterBus::kLookAheadFrames;
constexpr long kMs = kRate / 1000;

using Tone = std::function<float(double seconds)>;

Tone Sine(double hz, double level = 0.3) {
  return [hz, level](double t) { return static_cast<float>(level * std::sin(2 * M_PI * hz * t)); };
}

bool WriteWav(const std::string& path, double seconds, const Tone& tone) {
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) return false;
  std::vector<float> samples(static_cast<std::size_t>(seconds * kRate));
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Short ramps at both ends: the tones themselves do not click.
    const double ramp = std::min({1.0, i / 44.0, (samples.size() - i) / 44.0});
    samples[i] = static_cast<float>(tone(static_cast<double>(i) / kRate) * ramp);
  }
  const auto written = sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size()));
  sf_close(file);
  return written == static_cast<sf_count_t>(samples.size());
}

class ExpressivePadsTest : public ProgramTest {
 protected:
  // Installs the default kit, then gives each pad in pads its tone and its
  // shaping fields (merged into its kit document entry); files are extra
  // sounds of the kit folder.
  void MakeKit(const std::vector<std::tuple<std::string, Tone, double, nlohmann::json>>& pads,
               const std::vector<std::tuple<std::string, Tone, double>>& files = {}) {
    const Outcome installed = Run("--start-screen SplashLoader --script '" + WriteScript("wait 6\n") + "'");
    ASSERT_EQ(installed.code, 0) << installed.output;
    const std::string kit = Path("data/KitDefault");
    std::ifstream in(kit + "/kit.txt");
    nlohmann::ordered_json document = nlohmann::ordered_json::parse(in, nullptr, false);
    ASSERT_TRUE(document.is_object());
    for (const auto& [id, tone, seconds, fields] : pads) {
      ASSERT_TRUE(WriteWav(kit + "/" + id + ".wav", seconds, tone));
      nlohmann::ordered_json& entry = document["pads_1"][id.substr(std::string("pads_1_").size())];
      ASSERT_TRUE(entry.is_object()) << id;
      entry["vol"] = 100;
      for (const auto& [key, value] : fields.items()) entry[key] = value;
    }
    for (const auto& [name, tone, seconds] : files) ASSERT_TRUE(WriteWav(kit + "/" + name, seconds, tone));
    std::ofstream(kit + "/kit.txt") << document.dump();
  }

  // Runs the board with script and gives the sample of every strike's arrival
  // that the log names with pattern (its time in seconds in the last group).
  std::vector<long> Play(const std::string& script, const std::string& pattern) {
    const Outcome outcome = Run("--start-screen SplashLoader --audio-capture '" + Path("capture.wav") + "' --script '" +
                                WriteScript("wait 6\nexpect lblKitName text Belvaro\n" + script) + "'");
    EXPECT_EQ(outcome.code, 0) << outcome.output;
    EXPECT_EQ(outcome.output.find("Sound not found"), std::string::npos) << outcome.output;
    last = outcome;
    std::vector<long> arrivals;
    const std::regex line(pattern);
    for (std::sregex_iterator it(outcome.output.begin(), outcome.output.end(), line), end; it != end; ++it)
      arrivals.push_back(std::lround(std::stod((*it)[it->size() - 1]) * kRate) + kFixedDelay);
    channels = ReadChannels(Path("capture.wav"));
    EXPECT_EQ(channels.size(), 2u);
    if (channels.size() < 2) channels.resize(2);
    return arrivals;
  }

  std::vector<std::vector<float>> channels;
  Outcome last;
};

TEST_F(ExpressivePadsTest, ChokePitchPanAndStartAreHeard) {
  MakeKit({
      // The open hat rings as a loop until its closed hat cuts it.
      {"pads_1_a0", Sine(440), 1.0, {{"choke", 1}, {"loop", true}}},
      {"pads_1_a1", Sine(3000), 0.015, {{"choke", 1}}},
      {"pads_1_a2", Sine(440), 0.6, {{"pitch", 12}}},
      {"pads_1_a3", Sine(440), 0.6, {{"pan", -100}}},
      // 300 Hz for the first half second, 1200 Hz after it.
      {"pads_1_a4",
       [](double t) { return static_cast<float>(0.3 * std::sin(2 * M_PI * (t < 0.5 ? 300 : 1200) * t)); },
       1.0,
       {{"start", 500}}},
  });
  const auto arrivals = Play(
      "tap Groups/Pads1/a0\nwait 1.5\ntap Groups/Pads1/a1\nwait 1\ntap Groups/Pads1/a2\nwait 1\n"
      "tap Groups/Pads1/a3\nwait 1\ntap Groups/Pads1/a4\nwait 1.5\n",
      R"(tap Groups/Pads1/(a[0-4]) at ([0-9.]+) s)");
  ASSERT_EQ(arrivals.size(), 5u);
  const std::vector<float>& left = channels[0];
  const std::vector<float>& right = channels[1];
  {
    SCOPED_TRACE("choke: the closed hat cuts the looping open hat");
    const long cut = arrivals[1];
    const double held = LevelDb(left, cut - 200 * kMs, 100 * kMs);
    EXPECT_GT(held, -30) << "the open hat was not sounding";
    EXPECT_NEAR(FrequencyAt(left, cut - 200 * kMs, 100 * kMs), 440, 5);
    EXPECT_LE(LevelDb(left, cut + 20 * kMs, 10 * kMs) - held, -30.0);
    EXPECT_LE(LevelDb(left, cut + 100 * kMs, 500 * kMs) - held, -60.0) << "the loop came back";
  }
  {
    SCOPED_TRACE("pitch +12: an octave up");
    EXPECT_NEAR(FrequencyAt(left, arrivals[2] + 50 * kMs, 200 * kMs), 880, 8);
    // Twice as fast: it is over in half the time.
    EXPECT_GT(LevelDb(left, arrivals[2] + 250 * kMs, 40 * kMs), -30);
    EXPECT_LT(LevelDb(left, arrivals[2] + 320 * kMs, 200 * kMs), -80);
  }
  {
    SCOPED_TRACE("pan -100: the left channel only");
    const double leftDb = LevelDb(left, arrivals[3] + 50 * kMs, 400 * kMs);
    EXPECT_GT(leftDb, -20);
    EXPECT_NEAR(FrequencyAt(left, arrivals[3] + 50 * kMs, 200 * kMs), 440, 5);
    EXPECT_LT(LevelDb(right, arrivals[3] - 10 * kMs, 700 * kMs), leftDb - 60);
  }
  {
    SCOPED_TRACE("start 500 ms: heard from there, at once");
    EXPECT_GT(LevelDb(left, arrivals[4] + 3 * kMs, 10 * kMs), -30) << "the start was not at the strike";
    EXPECT_NEAR(FrequencyAt(left, arrivals[4] + 10 * kMs, 300 * kMs), 1200, 10);
    EXPECT_LT(LevelDb(left, arrivals[4] + 520 * kMs, 300 * kMs), -80) << "half a second is left of the sound";
  }
}

TEST_F(ExpressivePadsTest, StrengthChoosesTheLayerAndLayersOfOneRangeTakeTurns) {
  // The snare pad answers note 38.
  MakeKit({{"pads_1_b1",
            Sine(250),
            0.3,
            {{"layers",
              {{{"sound", "soft.wav"}, {"min", 0}, {"max", 0.5}},
               {{"sound", "hard_1.wav"}, {"min", 0.5}, {"max", 1}},
               {{"sound", "hard_2.wav"}, {"min", 0.5}, {"max", 1}}}}}}},
          {{"soft.wav", Sine(500), 0.3}, {"hard_1.wav", Sine(1000), 0.3}, {"hard_2.wav", Sine(1500), 0.3}});
  std::string script;
  for (int velocity : {32, 127, 127, 127, 40})
    script += "midi on 38 " + std::to_string(velocity) + "\nwait 0.1\nmidi off 38\nwait 0.8\n";
  const auto arrivals = Play(script, R"(midi \d+ velocity [1-9]\d* at ([0-9.]+) s)");
  ASSERT_EQ(arrivals.size(), 5u);
  const double expected[] = {500, 1000, 1500, 1000, 500};
  for (std::size_t i = 0; i < arrivals.size(); ++i) {
    SCOPED_TRACE("strike " + std::to_string(i));
    EXPECT_NEAR(FrequencyAt(channels[0], arrivals[i] + 20 * kMs, 200 * kMs), expected[i], 10);
  }
}

// The first sample at or after from that is clearly not silence; -1 for none.
long FirstSound(const std::vector<float>& samples, long from) {
  for (long i = std::max(0L, from); i < static_cast<long>(samples.size()); ++i)
    if (std::abs(samples[static_cast<std::size_t>(i)]) > 1e-3f) return i;
  return -1;
}

// A take of a soft and a hard strike on a layered pad plays back, and
// exports, each strike from the layer it was played with.
TEST_F(ExpressivePadsTest, ATakeReplaysAndExportsTheLayerEachStrikeWasPlayedWith) {
  MakeKit(
      {{"pads_1_b1",
        Sine(250),
        0.3,
        {{"layers",
          {{{"sound", "soft.wav"}, {"min", 0}, {"max", 0.5}}, {{"sound", "hard.wav"}, {"min", 0.5}, {"max", 1}}}}}}},
      {{"soft.wav", Sine(500), 0.3}, {"hard.wav", Sine(1000), 0.3}});
  const std::string panel = "PlayDialog/Panel/Inner/";
  Play(
      "tap btnRecord\nwait 0.5\n"
      "midi on 38 32\nwait 0.1\nmidi off 38\nwait 0.9\nmidi on 38 127\nwait 0.1\nmidi off 38\nwait 0.9\n"
      "tap btnStop\nwait 1\nsend DrumManager PlayItemRecorded UserRecord_1\nwait 2.2\ntap btnStop\nwait 0.5\n"
      "tap TopBar/btnPlay\nwait 0.5\ntap " +
          panel + "TAB left/Recorded\nwait 0.5\nshare " + Path("take.wav") + "\ntap " + panel +
          "TabRecord/RecordList/Content/UserRecord_1/Share\nwait 3\nexpect " + panel +
          "TabRecord/Loading active false\n",
      R"(send DrumManager PlayItemRecorded at ([0-9.]+) s)");
  std::ifstream in(Path("data/UserRecord/UserRecord_1.txt"));
  const std::string take((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(take.contains(R"("strength":0.252})")) << take;

  const std::regex sent(R"(send DrumManager PlayItemRecorded at ([0-9.]+) s)");
  const Outcome& outcome = last;
  std::smatch match;
  ASSERT_TRUE(std::regex_search(outcome.output, match, sent)) << outcome.output;
  const long playback = std::lround(std::stod(match[1]) * kRate);
  const std::vector<float> exported = ReadChannels(Path("take.wav")).at(0);
  ASSERT_FALSE(exported.empty()) << outcome.output;
  const struct {
    const char* what;
    const std::vector<float>& samples;
    long from;
  } heard[] = {{"played back", channels[0], playback}, {"exported", exported, 0}};
  for (const auto& [what, samples, from] : heard) {
    SCOPED_TRACE(what);
    const long soft = FirstSound(samples, from);
    ASSERT_GE(soft, 0);
    const long hard = FirstSound(samples, soft + 500 * kMs);
    ASSERT_GE(hard, 0);
    EXPECT_NEAR(static_cast<double>(hard - soft), 1.0 * kRate, 30 * kMs);
    EXPECT_NEAR(FrequencyAt(samples, soft + 20 * kMs, 200 * kMs), 500, 10);
    EXPECT_NEAR(FrequencyAt(samples, hard + 20 * kMs, 200 * kMs), 1000, 10);
    // The soft strike is as soft as it was played: 32 of 127, some 12 dB under.
    EXPECT_NEAR(LevelDb(samples, soft + 20 * kMs, 200 * kMs) - LevelDb(samples, hard + 20 * kMs, 200 * kMs),
                20 * std::log10(32.0 / 127.0), 1.5);
  }
}

// Layers made in the pad dialog (the converter given time to end each):
// two files from the device added as the soft and the hard layer of a pad,
// PLAY heard from the soft one at a low strength and from the hard one at
// full, and both in the kit document.
TEST_F(ExpressivePadsTest, ThePadDialogAddsLayersThatPlayPreviewsAtTheChosenStrength) {
  MakeKit({{"pads_1_a0", Sine(250), 0.3, nlohmann::json::object()}});
  ASSERT_TRUE(WriteWav(Path("soft.wav"), 0.3, Sine(500)));
  ASSERT_TRUE(WriteWav(Path("hard.wav"), 0.3, Sine(1000)));
  const std::string dialog = "PadEditDialog/Panel/Inner/";
  const std::string layers = dialog + "PanelLayers/";
  const auto arrivals =
      Play("wait 2\ntap btnEdit\nwait 0.5\nkey 1\nwait 0.5\ntap " + dialog +
               "btnLayers\nwait 0.3\n"
               "pick " +
               Path("soft.wav") + "\ntap " + layers + "btnLayerAdd\nwait 8\ntap " + layers +
               "SliderLayerMax 0.5 0.5\npick " + Path("hard.wav") + "\ntap " + layers + "btnLayerAdd\nwait 8\ntap " +
               layers + "SliderLayerMin 0.5 0.5\ntap " + layers + "SliderPreviewStrength 0.3 0.5\nwait 0.3\ntap " +
               dialog + "btnPlayPad\nwait 1\ntap " + layers + "SliderPreviewStrength 0.995 0.5\nwait 0.3\ntap " +
               dialog + "btnPlayPad\nwait 1\ntap " + dialog + "btnClose\nwait 0.5\n",
           R"(tap PadEditDialog/Panel/Inner/btnPlayPad at ([0-9.]+) s)");
  ASSERT_EQ(arrivals.size(), 2u);
  EXPECT_NE(last.output.find("Layer pads_1_a0_layer2.wav added"), std::string::npos) << last.output;
  std::ifstream in(Path("data/KitDefault/kit.txt"));
  const auto document = nlohmann::json::parse(in, nullptr, false);
  ASSERT_TRUE(document.is_object());
  const nlohmann::json& saved = document["pads_1"]["a0"]["layers"];
  ASSERT_EQ(saved.size(), 2u) << saved;
  EXPECT_EQ(saved[0]["sound"], "pads_1_a0_layer1.wav");
  EXPECT_NEAR(saved[0]["max"].get<double>(), 0.5, 0.05);
  EXPECT_EQ(saved[1]["sound"], "pads_1_a0_layer2.wav");
  EXPECT_NEAR(saved[1]["min"].get<double>(), 0.5, 0.05);
  EXPECT_EQ(saved[1]["max"], 1);
  const double expected[] = {500, 1000};
  double levels[2] = {};
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE("PLAY " + std::to_string(i));
    // The first PLAY loads the pad as the panel stands before it plays.
    const long onset = FirstSound(channels[0], arrivals[i]);
    ASSERT_GE(onset, 0);
    EXPECT_LT(onset - arrivals[i], 300 * kMs);
    EXPECT_NEAR(FrequencyAt(channels[0], onset + 20 * kMs, 200 * kMs), expected[i], 10);
    levels[i] = LevelDb(channels[0], onset + 20 * kMs, 200 * kMs);
  }
  EXPECT_NEAR(levels[0] - levels[1], 20 * std::log10(0.3), 2.0) << "PLAY strikes at the chosen strength";
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The pad dialog writes the kit document back when it closes: a kit without
// the shaping fields comes back byte for byte, and one with them keeps them.
TEST_F(ExpressivePadsTest, ThePadDialogWritesAKitBackByteForByte) {
  const std::string edit =
      "wait 8\ntap btnEdit\nwait 0.5\nkey 1\nwait 0.5\ntap PadEditDialog/Panel/Inner/btnClose\nwait 0.5\n"
      "tap btnFinishEdit\nwait 0.5\n";
  const Outcome installed = Run("--start-screen SplashLoader --script '" + WriteScript("wait 6\n") + "'");
  ASSERT_EQ(installed.code, 0) << installed.output;
  const std::string document = Path("data/KitDefault/kit.txt");
  const std::string plain = ReadBytes(document);
  ASSERT_EQ(plain.find("\"choke\""), std::string::npos);
  const Outcome first = Run("--start-screen SplashLoader --script '" + WriteScript(edit) + "'");
  ASSERT_EQ(first.code, 0) << first.output;
  ASSERT_NE(first.output.find("Edit a0"), std::string::npos) << "the dialog did not open: " << first.output;
  EXPECT_EQ(ReadBytes(document), plain);

  // The same kit with every shaping field on its first pad.
  const std::string fields = R"(,"choke":3,"pitch":-2.5,"pan":40,"start":20,"end":300,"decay":150,)"
                             R"("layers":[{"sound":"pads_1_a1.wav","min":0,"max":0.5,"gain":0.7}])";
  std::string shaped = plain;
  const std::size_t entry = shaped.find("\"a0\":{");
  ASSERT_NE(entry, std::string::npos);
  shaped.insert(shaped.find('}', entry), fields);
  std::ofstream(document, std::ios::binary) << shaped;
  const Outcome second = Run("--start-screen SplashLoader --script '" + WriteScript(edit) + "'");
  ASSERT_EQ(second.code, 0) << second.output;
  EXPECT_EQ(ReadBytes(document), shaped);
}

}  // namespace
}  // namespace dp
