// A hot take exported from the Recorded tab of the real program sounds as it
// did live: the export goes through the live output's master stage, so where
// the pads pile up past full scale it is turned down as the speakers had it,
// never clipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/program_fixture.h"
#include "services/audio/master_bus.h"
#include "support/wav_file.h"

namespace dp {
namespace {

constexpr long kRate = 44100;
const std::string kPanel = "PlayDialog/Panel/Inner/";

long FirstSound(const std::vector<float>& samples, long from = 0) {
  for (long i = std::max(0L, from); i < static_cast<long>(samples.size()); ++i)
    if (std::abs(samples[static_cast<std::size_t>(i)]) > 1e-3f) return i;
  return -1;
}

struct Level {
  float peak = 0;
  double rms = 0;
  int fullScale = 0;
  int longestFullScaleRun = 0;
};

Level Measure(const std::vector<float>& samples, long from, long length) {
  Level level;
  double energy = 0;
  int run = 0;
  for (long i = from; i < from + length && i < static_cast<long>(samples.size()); ++i) {
    const float s = std::abs(samples[static_cast<std::size_t>(i)]);
    level.peak = std::max(level.peak, s);
    energy += double(s) * s;
    run = s >= 32767.0f / 32768.0f ? run + 1 : 0;
    level.fullScale += run > 0;
    level.longestFullScaleRun = std::max(level.longestFullScaleRun, run);
  }
  level.rms = std::sqrt(energy / double(std::max(1L, length)));
  return level;
}

class TakeExportTest : public ProgramTest {};

TEST_F(TakeExportTest, AHotTakeExportsAsItSoundedLiveTurnedDownNotClipped) {
  // Kick, snare and crash at once, then a 60 ms snare roll over the crash:
  // summed plainly both would pass full scale.
  std::ostringstream script;
  script << "wait 6\nexpect lblKitName text Belvaro\ntap btnRecord\nwait 0.5\n"
         << "tap Groups/Pads1/c1\ntap Groups/Pads1/b1\ntap Groups/Pads1/a0\nwait 1.5\n";
  for (int stroke = 0; stroke < 20; ++stroke) script << "tap Groups/Pads1/b1\nwait 0.06\n";
  script << "wait 1.5\ntap btnStop\nwait 1\n"
         << "tap TopBar/btnPlay\nwait 0.5\n"
         << "tap " << kPanel << "TAB left/Recorded\nwait 0.5\n"
         << "share " << Path("take.wav") << "\n"
         << "tap " << kPanel << "TabRecord/RecordList/Content/UserRecord_1/Share\nwait 3\n"
         << "expect " << kPanel << "TabRecord/Loading active false\n";
  const Outcome outcome = Run("--start-screen SplashLoader --audio-capture '" + Path("capture.wav") + "' --script '" +
                              WriteScript(script.str()) + "'");
  ASSERT_EQ(outcome.code, 0) << outcome.output;
  const std::string stopLine = "tap btnStop at ";
  const auto stopAt = outcome.output.find(stopLine);
  ASSERT_NE(stopAt, std::string::npos) << outcome.output;
  const double stopSeconds = std::stod(outcome.output.substr(stopAt + stopLine.size(), 16));

  const std::vector<float> live = ReadLeftChannel(Path("capture.wav"));
  const std::vector<float> exported = ReadLeftChannel(Path("take.wav"));
  ASSERT_FALSE(live.empty());
  ASSERT_FALSE(exported.empty()) << outcome.output;
  const long liveStart = FirstSound(live, 5 * kRate);
  const long exportStart = FirstSound(exported);
  ASSERT_GT(liveStart, 0);
  ASSERT_GE(exportStart, 0);
  // Up to the STOP, which silences the live pads and not the export.
  // The export ends where its last sound does.
  const long length = std::min(std::lround(stopSeconds * kRate) - liveStart - kRate / 10,
                               static_cast<long>(exported.size()) - exportStart);
  ASSERT_GT(length, 3 * kRate);

  const Level heard = Measure(live, liveStart, length);
  const Level file = Measure(exported, exportStart, length);
  SCOPED_TRACE(::testing::Message() << "live peak " << heard.peak << " rms " << heard.rms << ", export peak "
                                    << file.peak << " rms " << file.rms);
  EXPECT_EQ(heard.fullScale, 0);
  EXPECT_EQ(file.fullScale, 0) << "longest run at full scale: " << file.longestFullScaleRun;
  EXPECT_LE(file.peak, MasterBus::kCeiling + 1.0f / 32768);
  // The same limiter: the same peak and level as the take had live.
  EXPECT_NEAR(20 * std::log10(file.peak / heard.peak), 0.0, 0.3);
  EXPECT_NEAR(20 * std::log10(file.rms / heard.rms), 0.0, 0.2);
  // And the level through the take, 10 ms at a time: the limiter turns the
  // export down where, and as far as, it turned the live take down (a hit
  // may land a sample early in the export: its delays are in milliseconds).
  const long window = kRate / 100;
  double worstDb = 0;
  for (long at = 0; at + window <= length; at += window) {
    const double a = Measure(live, liveStart + at, window).rms;
    const double b = Measure(exported, exportStart + at, window).rms;
    if (a > 0.01) worstDb = std::max(worstDb, std::abs(20 * std::log10(b / a)));
  }
  EXPECT_LT(worstDb, 0.5);
}

}  // namespace
}  // namespace dp
