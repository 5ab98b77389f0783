// The program as a player meets it: it installs, opens on the board with the
// default kit, and every one of the thirty pads sounds when it is tapped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "e2e/program_fixture.h"
#include "services/audio/master_bus.h"
#include "support/wav_file.h"

namespace dp {
namespace {

constexpr double kRate = 44100;
// Every one-shot has faded out by the next tap (they last at most 3 s).
constexpr double kTapSpacing = 3.1;
const char* const kPositions[] = {"a0", "a1", "a2", "a3", "a4", "b0", "b1", "b2",
                                  "b3", "b4", "c0", "c1", "c2", "c3", "c4"};

// The first sample from which the level jumps well above what was sounding
// in the 10 ms before the tap (the tail of the pad before); -1 when nothing
// starts near it.
long OnsetNear(const std::vector<float>& left, long tap) {
  const long before = std::max(0L, tap - static_cast<long>(0.01 * kRate));
  float background = 0;
  for (long i = before; i < tap - 64 && i < static_cast<long>(left.size()); ++i) {
    background = std::max(background, std::abs(left[static_cast<std::size_t>(i)]));
  }
  const float threshold = std::max(0.01f, 2 * background);
  const long end = std::min(static_cast<long>(left.size()), tap + static_cast<long>(0.1 * kRate));
  for (long i = std::max(0L, tap - 2048); i < end; ++i) {
    if (std::abs(left[static_cast<std::size_t>(i)]) > threshold) return i;
  }
  return -1;
}

// Whether the default kit plays the pad as a loop, from its packaged document.
bool IsLoopPad(int group, const std::string& position) {
  std::ifstream in(std::string(DRUMPADS_BINARY_DIR) + "/content-staging/KitDefault/kit.txt");
  const auto kit = nlohmann::json::parse(in, nullptr, false);
  const auto pad =
      kit.value("pads_" + std::to_string(group), nlohmann::json::object()).value(position, nlohmann::json::object());
  return pad.value("loop", false);
}

class BoardPadsTest : public ProgramTest {};

TEST_F(BoardPadsTest, EveryPadOfBothGroupsSoundsWithinOneBufferOfItsTap) {
  std::ostringstream script;
  script << "wait 6\nexpect lblKitName text Belvaro\n";
  for (int group = 1; group <= 2; ++group) {
    if (group == 2) script << "tap btnPads_2\nwait " << kTapSpacing << "\n";
    for (const char* position : kPositions) {
      const std::string pad = "Groups/Pads" + std::to_string(group) + "/" + position;
      script << "tap " << pad << "\nwait " << kTapSpacing / 2 << "\n";
      // A loop pad sounds until it is stopped; stop it before the next tap.
      if (IsLoopPad(group, position)) script << "tap " << pad << "/Loop/btnLoopOff\n";
      script << "wait " << kTapSpacing / 2 << "\n";
    }
  }
  const Outcome outcome = Run("--start-screen SplashLoader --audio-capture '" + Path("capture.wav") + "' --script '" +
                              WriteScript(script.str()) + "'");
  ASSERT_EQ(outcome.code, 0) << outcome.output;

  // The program logs the engine time of every tap; the capture starts at 0.
  const std::regex tapLine(R"(tap (Groups/Pads\d/[abc]\d) at ([0-9.]+) s)");
  std::vector<std::pair<std::string, double>> taps;
  for (std::sregex_iterator it(outcome.output.begin(), outcome.output.end(), tapLine), end; it != end; ++it) {
    taps.emplace_back((*it)[1], std::stod((*it)[2]));
  }
  ASSERT_EQ(taps.size(), 30u) << outcome.output;

  const std::vector<float> left = ReadLeftChannel(Path("capture.wav"));
  ASSERT_FALSE(left.empty());
  // A voice is heard the mixer's fixed delay (one buffer and the master bus's
  // look-ahead) after the tap; every pad sound rises past the detection level
  // within 1 ms of its start.
  constexpr long kFixedDelay = 256 + MasterBus::kLookAheadFrames;
  constexpr long kRise = 44;
  for (const auto& [pad, seconds] : taps) {
    const long tap = std::lround(seconds * kRate);
    const long onset = OnsetNear(left, tap);
    ASSERT_GE(onset, 0) << pad << " tapped at " << seconds << " s made no sound";
    EXPECT_GE(onset - tap, kFixedDelay - 1) << pad << " sounded " << (onset - tap) << " samples after its tap";
    EXPECT_LE(onset - tap, kFixedDelay + kRise) << pad << " sounded " << (onset - tap) << " samples after its tap";
  }
}

}  // namespace
}  // namespace dp
