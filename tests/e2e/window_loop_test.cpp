// The real window loop (SDL's offscreen driver, a 1920 × 1080 window) as a
// player meets it: what it draws piece by piece is what a full redraw shows,
// and a tap sounds at its moment plus the fixed delay.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/program_fixture.h"
#include "services/audio/master_bus.h"
#include "services/image/image.h"
#include "support/wav_file.h"

namespace dp {
namespace {

constexpr double kRate = 44100;
// One mixer buffer and the master bus's look-ahead.
constexpr long kFixedDelay = 256 + MasterBus::kLookAheadFrames;
constexpr long kMillisecond = 44;
// One buffer of the mixer (the paced device's period).
constexpr long kBuffer = 256;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kIsSanitized = true;
#else
constexpr bool kIsSanitized = false;
#endif

// Whether the machine had a core to spare: the load average, at the start and
// at the end of the run, below the cores this process may run on.
bool HadSpareCore() {
  cpu_set_t set;
  CPU_ZERO(&set);
  const int cores = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
  double load = 0;
  return getloadavg(&load, 1) == 1 && load < cores;
}

class WindowLoopTest : public ProgramTest {
 protected:
  // The program in a window of its own; renderer "software" or "opengl".
  Outcome RunWindowed(const std::string& renderer, const std::string& flags) const {
    const std::string command = std::string(DRUMPADS_BINARY_DIR) + "/drumpads --renderer " + renderer +
                                " --window 1920x1080 --data-dir '" + Path("data") + "' --settings '" +
                                Path("settings.sqlite3") + "' --start-screen SplashLoader " + flags + " 2>&1";
    return RunCommand(command);
  }
};

// The first sample near expected where the level jumps well above what the
// 10 ms before it held; -1 when nothing starts near it.
long OnsetNear(const std::vector<float>& left, long expected) {
  const long quietFrom = std::max(0L, expected - 3 * kFixedDelay - static_cast<long>(0.01 * kRate));
  const long quietTo = std::max(0L, expected - 3 * kFixedDelay);
  float background = 0;
  for (long i = quietFrom; i < quietTo && i < static_cast<long>(left.size()); ++i)
    background = std::max(background, std::abs(left[static_cast<std::size_t>(i)]));
  const float threshold = std::max(0.01f, 2 * background);
  const long end = std::min(static_cast<long>(left.size()), expected + static_cast<long>(0.05 * kRate));
  for (long i = quietTo; i < end; ++i) {
    if (std::abs(left[static_cast<std::size_t>(i)]) > threshold) return i;
  }
  return -1;
}

// Mid-ripple, with two loops running, the picture the loop drew area by area
// equals the one drawn whole, pixel for pixel, with either renderer.
TEST_F(WindowLoopTest, WhatChangedIsDrawnAsAFullRedrawWouldDrawIt) {
  for (const std::string renderer : {"software", "opengl"}) {
    SCOPED_TRACE("renderer " + renderer);
    const std::string live = Path("live.png");
    const std::string full = Path("full.png");
    const Outcome outcome =
        RunWindowed(renderer, "--script '" +
                                  WriteScript("wait 9\nexpect lblKitName text Belvaro\ntap btnPads_2\n"
                                              "wait 1\ntap Groups/Pads2/c2\ntap Groups/Pads2/c3\nwait 1\n"
                                              "tap Groups/Pads2/a1\nwait 0.15\nscreenshot " +
                                              live + "\nredraw\nscreenshot " + full + "\n") +
                                  "'");
    ASSERT_EQ(outcome.code, 0) << outcome.output;
    auto drawn = LoadImageFile(live);
    auto whole = LoadImageFile(full);
    ASSERT_TRUE(drawn && whole);
    ASSERT_EQ(drawn->width, 1920);
    ASSERT_EQ(drawn->height, 1080);
    ASSERT_EQ(whole->width, drawn->width);
    ASSERT_EQ(whole->height, drawn->height);
    std::size_t differing = 0;
    for (std::size_t i = 0; i < drawn->rgba.size(); ++i) differing += drawn->rgba[i] != whole->rgba[i] ? 1 : 0;
    EXPECT_EQ(differing, 0u);
    // The board is there: the pads are far from the black of an empty frame.
    std::size_t bright = 0;
    for (std::size_t i = 0; i < drawn->rgba.size(); i += 4)
      bright += drawn->rgba[i] + drawn->rgba[i + 1] + drawn->rgba[i + 2] > 300 ? 1 : 0;
    EXPECT_GT(bright, drawn->rgba.size() / 4 / 5);
  }
}

// Taps made by the script inside the real window loop: every captured onset
// lies at the tap's moment plus the fixed delay, within 1 ms (all of them on
// an idle machine, nine in ten on a loaded one).
TEST_F(WindowLoopTest, TapsSoundAtTheirMomentPlusTheFixedDelay) {
  // Pads that start at full strength and are over within 0.4 s: the first
  // sample over the level is their first sample, and no tail of the tap before
  // raises the level, so what is measured is the timing, not the sounds.
  const char* const pads[] = {"c4", "c0", "b2", "c2"};
  const bool isIdleBefore = HadSpareCore();
  std::ostringstream script;
  script << "wait 9\nexpect lblKitName text Belvaro\n";
  for (int i = 0; i < 40; ++i) script << "tap Groups/Pads1/" << pads[i % 4] << "\nwait 0.5\n";
  const Outcome outcome = RunWindowed(
      "software", "--audio-capture '" + Path("capture.wav") + "' --script '" + WriteScript(script.str()) + "'");
  ASSERT_EQ(outcome.code, 0) << outcome.output;

  const std::regex tapLine(R"(tap (Groups/Pads1/[abc]\d) at [0-9.]+ s \(sound clock ([0-9.]+) s\))");
  std::vector<std::pair<std::string, double>> taps;
  for (std::sregex_iterator it(outcome.output.begin(), outcome.output.end(), tapLine), end; it != end; ++it)
    taps.emplace_back((*it)[1], std::stod((*it)[2]));
  ASSERT_EQ(taps.size(), 40u) << outcome.output;

  const std::vector<float> left = ReadLeftChannel(Path("capture.wav"));
  ASSERT_FALSE(left.empty());
  std::vector<long> errors;
  for (const auto& [pad, seconds] : taps) {
    const long expected = std::lround(seconds * kRate) + kFixedDelay;
    const long onset = OnsetNear(left, expected);
    ASSERT_GE(onset, 0) << pad << " tapped at " << seconds << " s made no sound";
    // A sound is never early: a command that reaches the mixer too late for
    // its sample starts with the next buffer instead.
    EXPECT_GE(onset, expected - 2) << pad << " tapped at " << seconds << " s";
    errors.push_back(std::abs(onset - expected));
  }
  std::sort(errors.begin(), errors.end());
  const long median = errors[errors.size() / 2];
  const long p90 = errors[errors.size() * 9 / 10];
  const long max = errors.back();
  std::printf("onset errors (samples): median %ld, p90 %ld, max %ld\n", median, p90, max);
  // How late a tap can be is how long the program takes from the tap to the
  // mixer's ring; a sanitized build (address or thread) takes several times as long.
  if (kIsSanitized) {
    std::printf("sanitized build: not held to 1 ms\n");
    return;
  }
  // Nearly every tap is within 1 ms, on any machine: a tap that waits for a
  // frame, a buffer or a lock shows here.
  EXPECT_LE(median, kMillisecond);
  EXPECT_LE(p90, kMillisecond) << "median " << median << " samples, max " << max;
  // Every one of them only where nothing else wanted the cores: on a loaded
  // machine (a parallel test run on two cores) the main thread can be put
  // aside between a tap and its command for a millisecond or two, and the tap
  // then starts with the next buffer: held to one buffer more there.
  const bool isIdle = isIdleBefore && HadSpareCore();
  EXPECT_LE(max, isIdle ? kMillisecond : kBuffer + kMillisecond)
      << (isIdle ? "idle" : "loaded") << " machine; median " << median << " samples, p90 " << p90;
}

}  // namespace
}  // namespace dp
