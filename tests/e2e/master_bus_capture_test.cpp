// Loud playing in the real program: what the captured master bus holds when
// pads are struck alone, stacked, rolled and grooved at full gain.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/program_fixture.h"
#include "services/audio/master_bus.h"
#include "support/wav_file.h"

namespace dp {
namespace {

constexpr double kRate = 44100;
// From a tap to its sound: the program's buffer (256) and the bus's look-ahead.
constexpr long kFixedDelay = 256 + MasterBus::kLookAheadFrames;
// A 125 BPM eighth: twelve 20 ms frames of a headless run.
constexpr double kEighth = 0.24;

const std::map<std::string, std::string> kPads = {
    {"kick", "Groups/Pads1/c1"}, {"snare", "Groups/Pads1/b1"}, {"crash", "Groups/Pads1/a0"},
    {"hat", "Groups/Pads1/c0"},  {"open", "Groups/Pads1/b0"},  {"clap", "Groups/Pads1/b4"},
    {"ride", "Groups/Pads1/a4"}, {"rim", "Groups/Pads1/c4"},   {"tom", "Groups/Pads1/b3"},
};

struct Tap {
  std::string node;
  long onset;  // where its sound begins in the capture
};

class MasterBusCaptureTest : public ProgramTest {
 protected:
  // Runs the board with script (after the install) and reads back the capture
  // and where every tap's sound begins.
  void Play(const std::string& script, const std::string& flags = "", long fixedDelay = kFixedDelay) {
    const Outcome outcome = Run("--start-screen SplashLoader --audio-capture '" + Path("capture.wav") + "' --script '" +
                                WriteScript("wait 6\nexpect lblKitName text Belvaro\n" + script) + "' " + flags);
    ASSERT_EQ(outcome.code, 0) << outcome.output;
    const std::regex tapLine(R"(tap (Groups/Pads\d/[abc]\d) at ([0-9.]+) s)");
    for (std::sregex_iterator it(outcome.output.begin(), outcome.output.end(), tapLine), end; it != end; ++it)
      taps.push_back({(*it)[1], std::lround(std::stod((*it)[2]) * kRate) + fixedDelay});
    capture = ReadChannels(Path("capture.wav"));
    ASSERT_EQ(capture.size(), 2u);
  }

  const std::vector<float>& Sound(const std::string& node) {
    auto& sound = sounds[node];
    if (sound.empty()) {
      const std::string id = "pads_" + node.substr(11, 1) + "_" + node.substr(13);
      auto channels = ReadChannels(Path("data") + "/KitDefault/" + id + ".wav");
      EXPECT_EQ(channels.size(), 1u) << id;
      if (!channels.empty()) sound = channels[0];
    }
    return sound;
  }

  // What the pads would sum to with nothing but addition (left channel).
  std::vector<float> DrySum() {
    std::vector<float> dry(capture[0].size(), 0.0f);
    for (const Tap& tap : taps) {
      const auto& sound = Sound(tap.node);
      for (std::size_t i = 0; i < sound.size() && tap.onset + static_cast<long>(i) < static_cast<long>(dry.size()); ++i)
        dry[static_cast<std::size_t>(tap.onset) + i] += sound[i];
    }
    return dry;
  }

  // The largest magnitude on both channels over [from, to), and how many samples
  // sit at full scale.
  std::pair<float, int> PeakAndClipped(long from, long to) const {
    float peak = 0.0f;
    int clipped = 0;
    for (const auto& channel : capture) {
      for (long i = std::max(0L, from); i < std::min<long>(to, static_cast<long>(channel.size())); ++i) {
        const float s = std::abs(channel[static_cast<std::size_t>(i)]);
        peak = std::max(peak, s);
        if (s >= 1.0f) ++clipped;
      }
    }
    return {peak, clipped};
  }

  std::vector<Tap> taps;
  std::vector<std::vector<float>> capture;
  std::map<std::string, std::vector<float>> sounds;
};

TEST_F(MasterBusCaptureTest, ALoneHitAtFullGainComesOutAsItsFile) {
  ASSERT_NO_FATAL_FAILURE(Play("tap " + kPads.at("snare") + "\nwait 2\ntap " + kPads.at("crash") + "\nwait 4\n"));
  ASSERT_EQ(taps.size(), 2u);
  for (const Tap& tap : taps) {
    const auto& file = Sound(tap.node);
    ASSERT_FALSE(file.empty());
    double fileEnergy = 0, capturedEnergy = 0, largestDifference = 0;
    for (std::size_t i = 0; i < file.size(); ++i) {
      const float heard = capture[0].at(static_cast<std::size_t>(tap.onset) + i);
      fileEnergy += file[i] * file[i];
      capturedEnergy += heard * heard;
      largestDifference = std::max(largestDifference, static_cast<double>(std::abs(heard - file[i])));
    }
    EXPECT_LT(std::abs(10 * std::log10(capturedEnergy / fileEnergy)), 0.1) << tap.node;
    EXPECT_EQ(largestDifference, 0.0) << tap.node << ": not bit for bit";
  }
}

TEST_F(MasterBusCaptureTest, TheFixedDelayFollowsTheBufferFlag) {
  for (const long buffer : {32L, 1024L}) {
    const long fixedDelay = buffer + MasterBus::kLookAheadFrames;
    taps.clear();
    ASSERT_NO_FATAL_FAILURE(
        Play("tap " + kPads.at("snare") + "\nwait 1\n", "--audio-buffer " + std::to_string(buffer), fixedDelay));
    ASSERT_EQ(taps.size(), 1u);
    const auto& file = Sound(taps[0].node);
    ASSERT_FALSE(file.empty());
    // Silent up to the sound's first sample, then the file itself.
    for (long i = taps[0].onset - 200; i < taps[0].onset; ++i)
      ASSERT_EQ(capture[0][static_cast<std::size_t>(i)], 0.0f) << buffer << " at " << i - taps[0].onset;
    for (std::size_t i = 0; i < 2000; ++i)
      ASSERT_EQ(capture[0][static_cast<std::size_t>(taps[0].onset) + i], file[i]) << buffer << " at " << i;
  }
}

TEST_F(MasterBusCaptureTest, AnAccentAndARollNeverReachFullScale) {
  std::ostringstream script;
  script << "tap " << kPads.at("kick") << "\ntap " << kPads.at("snare") << "\ntap " << kPads.at("crash")
         << "\nwait 4\n";
  for (int stroke = 0; stroke < 20; ++stroke) script << "tap " << kPads.at("snare") << "\nwait 0.06\n";
  script << "wait 2\n";
  ASSERT_NO_FATAL_FAILURE(Play(script.str()));
  ASSERT_EQ(taps.size(), 23u);
  const std::vector<float> dry = DrySum();
  struct Part {
    const char* name;
    long from, to;
  };
  const long rollStart = taps[3].onset;
  for (const Part part : {Part{"kick + snare + crash", taps[0].onset - 100, rollStart - 100},
                          Part{"60 ms snare roll", rollStart - 100, static_cast<long>(dry.size())}}) {
    const float dryPeak = *std::max_element(dry.begin() + part.from, dry.begin() + part.to,
                                            [](float a, float b) { return std::abs(a) < std::abs(b); });
    EXPECT_GT(std::abs(dryPeak), 1.0f) << part.name << ": summed plainly it would clip";
    const auto [peak, clipped] = PeakAndClipped(part.from, part.to);
    EXPECT_EQ(clipped, 0) << part.name;
    EXPECT_LE(peak, MasterBus::kCeiling) << part.name;
    EXPECT_GT(peak, 0.8f) << part.name << ": turned down far more than needed";
  }
}

TEST_F(MasterBusCaptureTest, ASteadyEightPadGrooveDoesNotPump) {
  // Two bars, repeated: ride and hat on the eighths, kick on 1, the "and" of
  // 2 and 3, snare on 2 and 4, clap or rim with it, an open hat to end the
  // bar, a tom every fourth bar.
  const int bars = 10;
  std::ostringstream script;
  for (int bar = 0; bar < bars; ++bar) {
    for (int eighth = 0; eighth < 8; ++eighth) {
      script << "tap " << kPads.at(eighth % 2 ? "hat" : "ride") << "\n";
      if (eighth == 0 || eighth == 3 || eighth == 5) script << "tap " << kPads.at("kick") << "\n";
      if (eighth == 2 || eighth == 6) script << "tap " << kPads.at("snare") << "\n";
      if (eighth == 6) script << "tap " << kPads.at(bar % 2 ? "clap" : "rim") << "\n";
      if (eighth == 7) script << "tap " << kPads.at(bar % 4 == 3 ? "tom" : "open") << "\n";
      script << "wait " << kEighth << "\n";
    }
  }
  script << "wait 3\n";
  ASSERT_NO_FATAL_FAILURE(Play(script.str()));
  const std::vector<float> dry = DrySum();
  const long start = taps.front().onset;
  const auto eighth = static_cast<long>(kEighth * kRate);
  const auto [peak, clipped] = PeakAndClipped(start, start + bars * 8 * eighth);
  EXPECT_EQ(clipped, 0);
  EXPECT_LE(peak, MasterBus::kCeiling);

  // The bus's gain, seen as captured over dry in 5 ms windows (the capture
  // lags the dry sum by the look-ahead), over the groove after its first two bars.
  const long window = static_cast<long>(0.005 * kRate);
  std::vector<double> gainDb;
  for (long at = start + 2 * 8 * eighth; at + window <= start + bars * 8 * eighth; at += window) {
    double wet = 0, plain = 0;
    for (long i = at; i < at + window; ++i) {
      wet += capture[0][static_cast<std::size_t>(i)] * capture[0][static_cast<std::size_t>(i)];
      plain += dry[static_cast<std::size_t>(i)] * dry[static_cast<std::size_t>(i)];
    }
    gainDb.push_back(plain > 1e-6 ? 10 * std::log10(wet / plain) : gainDb.empty() ? 0.0 : gainDb.back());
  }
  const auto [low, high] = std::minmax_element(gainDb.begin(), gainDb.end());
  EXPECT_LT(*low, -0.5) << "the groove was meant to be limited";
  EXPECT_LE(*high - *low, 3.0) << "the level wanders";
  // Between two hits the level does not swell back up.
  const long perEighth = eighth / window;
  double largestSwell = 0;
  for (std::size_t at = 0; at + perEighth <= gainDb.size(); at += perEighth) {
    const auto lowest = std::min_element(gainDb.begin() + at, gainDb.begin() + at + perEighth);
    largestSwell = std::max(largestSwell, *std::max_element(lowest, gainDb.begin() + at + perEighth) - *lowest);
  }
  EXPECT_LE(largestSwell, 0.5) << "the level pumps between the hits";
}

}  // namespace
}  // namespace dp
