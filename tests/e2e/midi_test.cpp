// MIDI notes into the real program: they reach the reader below the sequencer
// (as raw bytes, the way a controller sends them), cross to the main thread and
// play the default kit's pads at their arrival plus the mixer's fixed delay,
// scaled by their velocity; a note the map does not know plays nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "e2e/program_fixture.h"
#include "services/audio/master_bus.h"
#include "support/wav_file.h"

namespace dp {
namespace {

constexpr double kRate = 44100;
// From a note's arrival to its sound: the program's buffer (256) and the bus's look-ahead.
constexpr long kFixedDelay = 256 + MasterBus::kLookAheadFrames;
constexpr long kRise = 44;  // every pad sound rises within 1 ms

long FirstAbove(const std::vector<float>& left, long from, long to, float level) {
  for (long i = std::max(0L, from); i < std::min<long>(to, static_cast<long>(left.size())); ++i)
    if (std::abs(left[static_cast<std::size_t>(i)]) > level) return i;
  return -1;
}

float Peak(const std::vector<float>& left, long from, long to) {
  float peak = 0;
  for (long i = std::max(0L, from); i < std::min<long>(to, static_cast<long>(left.size())); ++i)
    peak = std::max(peak, std::abs(left[static_cast<std::size_t>(i)]));
  return peak;
}

class MidiProgramTest : public ProgramTest {};

TEST_F(MidiProgramTest, NotesPlayTheirPadsAtTheirArrivalAndVelocity) {
  // The kick at full and at half velocity, then a note no pad has; each one
  // rings out before the next.
  const std::string script =
      "wait 6\n"
      "expect lblKitName text Belvaro\n"
      "midi on 36 127\nwait 0.1\nmidi off 36\nwait 3\n"
      "midi on 36 64\nwait 0.1\nmidi off 36\nwait 3\n"
      "midi on 100 127\nwait 0.1\nmidi off 100\nwait 1\n";
  const Outcome outcome = Run("--start-screen SplashLoader --audio-capture '" + Path("capture.wav") + "' --script '" +
                              WriteScript(script) + "'");
  ASSERT_EQ(outcome.code, 0) << outcome.output;
  EXPECT_NE(outcome.output.find("MIDI note 100 is not in the map"), std::string::npos) << outcome.output;

  const std::regex noteLine(R"(midi (\d+) velocity ([1-9]\d*) at ([0-9.]+) s)");
  std::vector<std::pair<int, long>> notes;  // note, sample of its arrival
  for (std::sregex_iterator it(outcome.output.begin(), outcome.output.end(), noteLine), end; it != end; ++it)
    notes.emplace_back(std::stoi((*it)[1]), std::lround(std::stod((*it)[3]) * kRate));
  ASSERT_EQ(notes.size(), 3u) << outcome.output;

  const std::vector<float> left = ReadLeftChannel(Path("capture.wav"));
  ASSERT_FALSE(left.empty());
  float peaks[2] = {};
  for (int i = 0; i < 2; ++i) {
    const long arrival = notes[static_cast<std::size_t>(i)].second;
    ASSERT_LT(Peak(left, arrival - 4410, arrival), 0.005f) << "the kit was not silent before note " << i;
    const long onset = FirstAbove(left, arrival - 2048, arrival + 4410, 0.01f);
    ASSERT_GE(onset, 0) << "note " << i << " made no sound";
    EXPECT_GE(onset - arrival, kFixedDelay - 1) << "note " << i;
    EXPECT_LE(onset - arrival, kFixedDelay + kRise) << "note " << i;
    peaks[i] = Peak(left, onset, onset + static_cast<long>(0.2 * kRate));
  }
  // Velocity 64 of 127 plays the kick at about half the gain.
  EXPECT_NEAR(peaks[1] / peaks[0], 64.0 / 127.0, 0.05) << peaks[0] << " " << peaks[1];

  const long unknown = notes[2].second;
  EXPECT_LT(Peak(left, unknown, unknown + static_cast<long>(0.9 * kRate)), 0.005f) << "the unknown note sounded";
}

TEST_F(MidiProgramTest, APerformancePlayedFromMidiIsSavedAndPlaysBack) {
  // Notes of both groups during a take; the take is saved when STOP ends it
  // and replays its pads in the order they were played.
  const std::string script =
      "wait 6\n"
      "expect lblKitName text Belvaro\n"
      "tap btnRecord\nwait 0.5\n"
      "midi on 36 127\nwait 0.1\nmidi off 36\nwait 0.3\n"
      "midi on 38 40\nwait 0.1\nmidi off 38\nwait 0.3\n"
      "midi on 61 90\nwait 0.1\nmidi off 61\nwait 0.5\n"
      "tap btnStop\nwait 1\n"
      "send DrumManager PlayItemRecorded UserRecord_1\n"
      "wait 4\n";
  const Outcome outcome = Run("--start-screen SplashLoader --script '" + WriteScript(script) + "'");
  ASSERT_EQ(outcome.code, 0) << outcome.output;

  std::ifstream in(Path("data/UserRecord/UserRecord_1.txt"));
  ASSERT_TRUE(in) << "no recording file\n" << outcome.output;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::vector<std::string> played = {"pads_1_c1", "pads_1_b1", "pads_2_b0"};
  std::size_t at = 0;
  for (const std::string& pad : played) {
    at = text.find("\"idDrum\":\"" + pad + "\",\"isLoop\":false,\"Play\":true", at);
    EXPECT_NE(at, std::string::npos) << pad << " is not in the take, in order: " << text;
  }

  const std::regex replayLine(R"(Reac (pads_\d_[abc]\d))");
  std::vector<std::string> replayed;
  for (std::sregex_iterator it(outcome.output.begin(), outcome.output.end(), replayLine), end; it != end; ++it)
    replayed.push_back((*it)[1]);
  ASSERT_GE(replayed.size(), played.size()) << outcome.output;
  EXPECT_EQ(std::vector<std::string>(replayed.begin(), replayed.begin() + 3), played);
}

TEST_F(MidiProgramTest, WithoutAMidiSystemTheProgramSaysSoOnceAndPlaysOn) {
  if (std::ifstream("/dev/snd/seq").good()) GTEST_SKIP() << "this machine has a MIDI sequencer";
  // Without --headless the program opens the system's inputs, as on a desktop.
  const std::string command = std::string(DRUMPADS_BINARY_DIR) + "/drumpads --data-dir '" + Path("data") +
                              "' --settings '" + Path("settings.sqlite3") +
                              "' --start-screen Placeholder --seconds 0.2 2>&1";
  const Outcome outcome = RunCommand(command);
  const std::string& output = outcome.output;
  ASSERT_EQ(outcome.code, 0) << output;
  int lines = 0;
  for (std::size_t at = 0; (at = output.find("MIDI", at)) != std::string::npos; ++at) ++lines;
  EXPECT_NE(output.find("No MIDI input: the ALSA sequencer is not available"), std::string::npos) << output;
  EXPECT_EQ(lines, 2) << "one line for the missing sequencer, one for the map made\n" << output;
}

TEST_F(MidiProgramTest, ListsTheInputsOrSaysWhyThereAreNone) {
  const std::string command = std::string(DRUMPADS_BINARY_DIR) + "/drumpads --midi-list 2>&1";
  const Outcome outcome = RunCommand(command);
  const std::string& output = outcome.output;
  ASSERT_EQ(outcome.code, 0) << output;
  EXPECT_TRUE(output.starts_with("MIDI inputs") || output.starts_with("No MIDI inputs")) << output;
}

}  // namespace
}  // namespace dp
