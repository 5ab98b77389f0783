// How hard a strike is, heard through the real program: a MIDI note's
// velocity, and where a finger lands on a pad (unless the setting turns that
// off), scale what the captured master bus holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "e2e/program_fixture.h"
#include "services/audio/master_bus.h"
#include "support/wav_file.h"

namespace dp {
namespace {

constexpr double kRate = 44100;
// From a strike to its sound: the program's buffer (256) and the bus's look-ahead.
constexpr long kFixedDelay = 256 + MasterBus::kLookAheadFrames;
// The snare, alone at full gain, passes the bus untouched.
const std::string kSnare = "Groups/Pads1/b1";
constexpr int kSnareNote = 38;

class StrikeStrengthTest : public ProgramTest {
 protected:
  // Runs the board with script (after the install) and gives the sample of
  // every strike's arrival that the log names with pattern (its time in
  // seconds in the last group).
  std::vector<long> Play(const std::string& script, const std::string& pattern) {
    const Outcome outcome = Run("--start-screen SplashLoader --audio-capture '" + Path("capture.wav") + "' --script '" +
                                WriteScript("wait 6\nexpect lblKitName text Belvaro\n" + script) + "'");
    EXPECT_EQ(outcome.code, 0) << outcome.output;
    std::vector<long> arrivals;
    const std::regex line(pattern);
    for (std::sregex_iterator it(outcome.output.begin(), outcome.output.end(), line), end; it != end; ++it)
      arrivals.push_back(std::lround(std::stod((*it)[it->size() - 1]) * kRate));
    left = ReadLeftChannel(Path("capture.wav"));
    return arrivals;
  }

  // The energy of the sound a strike arriving at sample arrival made, in dB;
  // it rings out within the second after its fixed delay.
  double LevelDb(long arrival) const {
    double quiet = 0, energy = 0;
    for (long i = arrival - 4410; i < arrival; ++i) quiet = std::max(quiet, std::abs(double{Sample(i)}));
    EXPECT_LT(quiet, 0.005) << "the board was not silent before the strike at " << arrival;
    for (long i = arrival; i < arrival + kFixedDelay + static_cast<long>(kRate); ++i) energy += Sample(i) * Sample(i);
    EXPECT_GT(energy, 1e-6) << "the strike at " << arrival << " made no sound";
    return 10 * std::log10(energy);
  }

  float Sample(long i) const {
    return i >= 0 && i < static_cast<long>(left.size()) ? left[static_cast<std::size_t>(i)] : 0.0f;
  }

  std::vector<float> left;
};

TEST_F(StrikeStrengthTest, ANotesVelocityIsItsStrength) {
  const std::string note = std::to_string(kSnareNote);
  const auto arrivals = Play("midi on " + note + " 127\nwait 0.1\nmidi off " + note + "\nwait 2\nmidi on " + note +
                                 " 32\nwait 0.1\nmidi off " + note + "\nwait 2\n",
                             R"(midi \d+ velocity [1-9]\d* at ([0-9.]+) s)");
  ASSERT_EQ(arrivals.size(), 2u);
  // Gain is linear in velocity: 32 of 127 is about 12 dB under.
  EXPECT_NEAR(LevelDb(arrivals[1]) - LevelDb(arrivals[0]), 20 * std::log10(32.0 / 127.0), 1.5);
}

TEST_F(StrikeStrengthTest, APadStruckAtItsCentreIsLouderThanNearItsEdge) {
  const auto arrivals =
      Play("tap " + kSnare + " 0.5 0.5\nwait 2\ntap " + kSnare + " 0.05 0.5\nwait 2\ntap " + kSnare + "\nwait 2\n",
           R"(tap Groups/Pads1/b1 at ([0-9.]+) s)");
  ASSERT_EQ(arrivals.size(), 3u);
  const double centre = LevelDb(arrivals[0]);
  EXPECT_GE(centre - LevelDb(arrivals[1]), 4.0);
  EXPECT_NEAR(LevelDb(arrivals[2]), centre, 0.01) << "a tap without a point strikes the centre";
}

TEST_F(StrikeStrengthTest, WithTheSettingOffWhereTheFingerLandsDoesNotMatter) {
  {
    auto store = SettingsStore::Open(Path("settings.sqlite3"));
    ASSERT_TRUE(store);
    (*store)->SetInt("TouchStrength", 0);
    ASSERT_TRUE((*store)->Flush());
  }
  const auto arrivals = Play("tap " + kSnare + " 0.5 0.5\nwait 2\ntap " + kSnare + " 0.05 0.5\nwait 2\n",
                             R"(tap Groups/Pads1/b1 at ([0-9.]+) s)");
  ASSERT_EQ(arrivals.size(), 2u);
  EXPECT_NEAR(LevelDb(arrivals[1]), LevelDb(arrivals[0]), 0.01);
}

}  // namespace
}  // namespace dp
