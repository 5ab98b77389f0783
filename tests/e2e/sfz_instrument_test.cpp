// A sample-mapped instrument of our own making imported into the real
// program and played: strength picks the velocity layer, the regions of one
// range take turns, the off_by group chokes. And a long import cancelled
// from its bar leaves nothing behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "e2e/program_fixture.h"
#include "e2e/sample_probe.h"
#include "services/audio/master_bus.h"
#include "support/drumkit_files.h"
#include "support/sfz_fixture.h"
#include "support/wav_file.h"

namespace dp {
namespace {
namespace fs = std::filesystem;

constexpr int kRate = 44100;
constexpr long kFixedDelay = 256 + MasterBus::kLookAheadFrames;
constexpr long kMs = kRate / 1000;
const std::string kDialog = "KitDialog/Panel/Inner";
const std::string kUserRows = kDialog + "/UserList/Content/";

// The kit dialog opened for the first time: its four help bubbles tapped away.
std::string OpenKitsFirstTime() {
  std::string script = "tap TopBar/btnKits\nwait 0.5\n";
  for (int bubble = 0; bubble < 4; ++bubble) script += "tap " + kDialog + "/InfoKitParent\n";
  return script;
}

class SfzInstrumentTest : public ProgramTest {
 protected:
  std::vector<std::string> DataEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Path("data"))) names.push_back(entry.path().filename().string());
    std::ranges::sort(names);
    return names;
  }
};

TEST_F(SfzInstrumentTest, AnImportedInstrumentPlaysItsLayersTurnsAndChoke) {
  const std::string sfz = test::WriteSfzFixture(folder_ / "Sines");
  // The instrument's keys land on a0 … a3 of group 1: the map plays them by their keys.
  const std::string map = Path("midi_map.txt");
  std::ofstream(map) << "36 pads_1_a0\n38 pads_1_a1\n42 pads_1_a2\n46 pads_1_a3\n";
  std::string script =
      "wait 6\ndrop " + sfz + "\nwait 2\n" + OpenKitsFirstTime() + "tap " + kUserRows + "FromDevice1/Use\nwait 2\n";
  const std::pair<int, int> strikes[] = {{36, 40}, {36, 110}, {38, 100}, {38, 100}, {38, 100}, {38, 100}, {46, 100}};
  for (const auto& [note, velocity] : strikes)
    script += "midi on " + std::to_string(note) + " " + std::to_string(velocity) + "\nwait 0.05\nmidi off " +
              std::to_string(note) + "\nwait 0.5\n";
  // The closed hat cuts the open one, still ringing half a second in.
  script += "midi on 42 100\nwait 0.05\nmidi off 42\nwait 1\n";
  const Outcome outcome = Run("--start-screen SplashLoader --midi-map '" + map + "' --audio-capture '" +
                              Path("capture.wav") + "' --script '" + WriteScript(script) + "'");
  ASSERT_EQ(outcome.code, 0) << outcome.output;
  ASSERT_TRUE(fs::exists(Path("data/FromDevice1/kit.txt"))) << outcome.output;
  EXPECT_NE(outcome.output.find("SFZ Sines.sfz: left out <curve>, amp_veltrack, pitch_keycenter"), std::string::npos);

  std::vector<long> arrivals;
  const std::regex line(R"(midi \d+ velocity [1-9]\d* at ([0-9.]+) s)");
  for (std::sregex_iterator it(outcome.output.begin(), outcome.output.end(), line), end; it != end; ++it)
    arrivals.push_back(std::lround(std::stod((*it)[1]) * kRate) + kFixedDelay);
  ASSERT_EQ(arrivals.size(), 8u) << outcome.output;
  const auto channels = ReadChannels(Path("capture.wav"));
  ASSERT_EQ(channels.size(), 2u);
  const std::vector<float>& left = channels[0];

  // Soft then hard kick, the snare's turns in their sequence and round again,
  // the open hat 1.5 semitones down.
  const double expected[] = {200, 400, 600, 800, 1000, 600, 1500 * std::pow(2.0, -1.5 / 12)};
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE("strike " + std::to_string(i));
    EXPECT_NEAR(FrequencyAt(left, arrivals[i] + 20 * kMs, 150 * kMs), expected[i], expected[i] * 0.01);
  }
  const long cut = arrivals[7];
  const double ringing = LevelDb(left, cut - 100 * kMs, 80 * kMs);
  EXPECT_GT(ringing, -30) << "the open hat was still sounding";
  EXPECT_NEAR(FrequencyAt(left, cut + 20 * kMs, 150 * kMs), 1200, 12) << "the closed hat sounds";
  // The closed hat is 0.3 s long: after it, the open hat (1.9 s) would still ring were it not cut.
  EXPECT_LT(LevelDb(left, cut + 400 * kMs, 300 * kMs), ringing - 60) << "the open hat was not cut";
}

// A large instrument (every pad with sixteen layers of five seconds of
// stereo 48 kHz Ogg Vorbis, 480 samples to decode and resample) takes its
// conversions well past half a second: the bar comes up
// over the board, and its CANCEL leaves no kit entry, no kit folder and no
// scratch behind. The window loop runs in real time, as the player has it.
TEST_F(SfzInstrumentTest, ALongImportShowsItsBarAndItsCancelLeavesNothingBehind) {
  const fs::path big = folder_ / "Big";
  fs::create_directories(big / "samples");
  std::string text;
  for (int key = 36; key < 36 + 30; ++key) {
    for (int layer = 0; layer < 16; ++layer) {
      const std::string name = "k" + std::to_string(key) + "_" + std::to_string(layer) + ".ogg";
      if (key == 36) {
        ASSERT_TRUE(test::WriteSample((big / "samples" / name).string(), SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 48000,
                                      5 * 48000, 300 + 50 * layer));
      } else {
        fs::copy_file(big / "samples" / ("k36_" + std::to_string(layer) + ".ogg"), big / "samples" / name);
      }
      text += "<region> key=" + std::to_string(key) + " lovel=" + std::to_string(layer * 8) +
              " hivel=" + std::to_string(layer * 8 + 7) + " sample=samples/" + name + "\n";
    }
  }
  std::ofstream(big / "Big.sfz") << text;
  const Outcome installed = Run("--start-screen SplashLoader --script '" + WriteScript("wait 6\n") + "'");
  ASSERT_EQ(installed.code, 0) << installed.output;
  const std::vector<std::string> before = DataEntries();

  const std::string shot = Path("progress.png");
  const std::string command = std::string(DRUMPADS_BINARY_DIR) +
                              "/drumpads --renderer software --window 1920x1080 --data-dir '" + Path("data") +
                              "' --settings '" + Path("settings.sqlite3") + "' --start-screen SplashLoader --script '" +
                              WriteScript("wait 4\ndrop " + (big / "Big.sfz").string() + "\nwait 0.7\n" +
                                          "expect ImportProgress active true\nscreenshot " + shot +
                                          "\ntap btnCancelImport\nwait 1.5\nexpect ImportProgress active false\n") +
                              "' 2>&1";
  const Outcome outcome = RunCommand(command);
  ASSERT_EQ(outcome.code, 0) << outcome.output;
  EXPECT_NE(outcome.output.find("Import kit: cancelled"), std::string::npos) << outcome.output;
  EXPECT_TRUE(fs::exists(shot));
  EXPECT_EQ(DataEntries(), before) << "no kit folder, no scratch, no work folder";
  EXPECT_EQ(outcome.output.find("Toast: File error"), std::string::npos) << "a cancel is not an error";
}

}  // namespace
}  // namespace dp
