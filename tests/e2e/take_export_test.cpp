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

#include "board/records.h"
#include "e2e/program_fixture.h"
#include "services/audio/master_bus.h"
#include "services/files/files.h"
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

bool WriteSound(const std::string& path, int rate, int channels, const std::vector<float>& interleaved) {
  SF_INFO info{.frames = 0, .samplerate = rate, .channels = channels, .format = SF_FORMAT_WAV | SF_FORMAT_PCM_16};
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) return false;
  sf_writef_float(file, interleaved.data(), static_cast<sf_count_t>(interleaved.size()) / channels);
  return sf_close(file) == 0;
}

// A 60 s take of 5000 strikes on a stereo pad and a 48 kHz pad (a kit's
// sounds picked from the device), exported from the Recorded tab: written
// whole, every strike at the sample the live mix puts a strike of its time
// at (the nearest), nothing clipped.
TEST_F(TakeExportTest, ALongTakeOnAStereoAndA48kPadExportsEveryStrikeAtItsSample) {
  const Outcome installed =
      Run("--start-screen SplashLoader --script '" + WriteScript("wait 6\nexpect lblKitName text Belvaro\n") + "'");
  ASSERT_EQ(installed.code, 0) << installed.output;
  // Clicks, so each strike's first sample can be found in the export.
  std::vector<float> wide(2 * 200, 0.0f);
  wide[0] = 0.5f;
  wide[1] = 0.3f;
  std::vector<float> fast(240, 0.0f);
  fast[0] = 0.45f;
  ASSERT_TRUE(WriteSound(Path("data/KitDefault/pads_1_a0.wav"), 44100, 2, wide));
  ASSERT_TRUE(WriteSound(Path("data/KitDefault/pads_1_b1.wav"), 48000, 1, fast));

  Records take;
  take.name = "Long take";
  take.id = "UserRecord_1";
  take.kitId = "DefaultKit";
  take.kitName = "Belvaro";
  take.itemRecord.push_back({0, "PADS_1", false, true});
  std::vector<long> expected;
  std::uint32_t random = 5;
  for (int k = 0; k < 5000; ++k) {
    random = random * 1664525u + 1013904223u;
    const float time = static_cast<float>(k * 0.012 + (random >> 8) % 4000 * 1e-6);
    take.itemRecord.push_back({time, k % 2 ? "pads_1_b1" : "pads_1_a0", false, true});
    expected.push_back(std::lround(static_cast<double>(time) * kRate));
  }
  take.timeLength = 61;
  ASSERT_TRUE(Files::CreateFolders(Path("data/UserRecord")));
  ASSERT_TRUE(Files::WriteText(Path("data/UserRecord/UserRecord_1.txt"), take.ToJson()));

  std::ostringstream script;
  script << "wait 6\nexpect lblKitName text Belvaro\ntap TopBar/btnPlay\nwait 0.5\n"
         << "tap " << kPanel << "TAB left/Recorded\nwait 0.5\n"
         << "share " << Path("take.wav") << "\n"
         << "tap " << kPanel << "TabRecord/RecordList/Content/UserRecord_1/Share\nwait 3\n"
         << "expect " << kPanel << "TabRecord/Loading active false\n";
  const Outcome outcome = Run("--start-screen SplashLoader --script '" + WriteScript(script.str()) + "'");
  ASSERT_EQ(outcome.code, 0) << outcome.output;
  // The log says what the export is, not its command of half a megabyte.
  EXPECT_NE(outcome.output.find("Export of 5000 strikes"), std::string::npos);
  EXPECT_EQ(outcome.output.find("adelay="), std::string::npos);

  const std::vector<float> exported = ReadLeftChannel(Path("take.wav"));
  ASSERT_GE(static_cast<long>(exported.size()), expected.back() + 200) << outcome.output.substr(0, 4000);
  EXPECT_LE(static_cast<long>(exported.size()), expected.back() + 230);
  int misplaced = 0;
  float peak = 0;
  for (std::size_t k = 0; k < expected.size(); ++k) {
    long best = expected[k] - 8;
    for (long i = expected[k] - 8; i <= expected[k] + 8; ++i)
      if (std::abs(exported[i]) > std::abs(exported[best])) best = i;
    if (best != expected[k] || std::abs(exported[best]) < 0.2f) {
      if (++misplaced <= 3) ADD_FAILURE() << "strike " << k << " peaks at " << best << ", not " << expected[k];
    }
  }
  for (const float sample : exported) peak = std::max(peak, std::abs(sample));
  EXPECT_EQ(misplaced, 0);
  EXPECT_LE(peak, MasterBus::kCeiling + 1.0f / 32768);
}

}  // namespace
}  // namespace dp
