// MIDI learn through the real program: LEARN on the pad edit dialog takes the
// next note of the controller (the script's midi step, as raw bytes from a
// controller), the map file the user keeps by hand gets only that note's line
// changed, and the note then plays its new pad.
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
constexpr long kFixedDelay = 256 + MasterBus::kLookAheadFrames;
constexpr const char* kPad = "PadEditDialog/Panel/Inner/";

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The normalised correlation of 0.2 s of the capture from onset with the
// start of sound, best within a few milliseconds.
double Similarity(const std::vector<float>& capture, long onset, const std::vector<float>& sound) {
  const long length = std::min<long>(static_cast<long>(sound.size()), static_cast<long>(kRate / 5));
  double best = 0;
  for (long lag = -200; lag <= 200; ++lag) {
    double dot = 0, a2 = 0, b2 = 0;
    for (long i = 0; i < length; ++i) {
      const long at = onset + lag + i;
      if (at < 0 || at >= static_cast<long>(capture.size())) continue;
      const double a = capture[static_cast<std::size_t>(at)];
      const double b = sound[static_cast<std::size_t>(i)];
      dot += a * b;
      a2 += a * a;
      b2 += b * b;
    }
    if (a2 > 0 && b2 > 0) best = std::max(best, dot / std::sqrt(a2 * b2));
  }
  return best;
}

class MidiLearnTest : public ProgramTest {};

TEST_F(MidiLearnTest, LearnedNoteIsSavedInTheHandKeptMapAndPlaysItsNewPad) {
  // The map as the user keeps it: the packaged one with lines of their own.
  const std::string packaged = ReadAll(std::string(DRUMPADS_BINARY_DIR) + "/content/midi_map.txt");
  ASSERT_NE(packaged.find("\n40  pads_1_b2   # Electric Snare -> Snare 2\n"), std::string::npos);
  const std::string mine = packaged + "\n# my own notes\n99 pads_9_z9   # a typo I keep\n";
  std::ofstream(Path("midi_map.txt")) << mine;

  const std::string learn = std::string("tap ") + kPad + "btnLearn\n";
  const std::string notes = std::string("expect ") + kPad + "lblMidiNotes text ";
  const std::string script =
      "wait 6\nexpect lblKitName text Belvaro\ntap TopBar/btnEdit\nwait 0.5\nkey 1\nwait 0.5\n" + notes +
      "MIDI notes 49, 57\n"
      // LEARN again stops learning: the next note is no pad's.
      + learn + "expect " + kPad + "btnLearn/Label text STOP\n" + notes + "Play a note on the controller\n" + learn +
      "expect " + kPad +
      "btnLearn/Label text LEARN\nmidi on 100 90\nwait 0.1\nmidi off 100\nwait 0.2\n"
      // So does closing the dialog.
      + learn + "tap " + kPad + "btnClose\nwait 0.5\nmidi on 101 90\nwait 0.1\nmidi off 101\nwait 0.2\n" +
      "key 1\nwait 0.5\n" + learn + "midi on 40 100\nwait 0.1\nmidi off 40\nwait 0.2\n" + notes +
      "MIDI notes 40, 49, 57 (note 40 moved here from PADS_1_B2)\nexpect " + kPad +
      "btnLearn/Label text LEARN\nscreenshot " + Path("learned.png") + "\ntap " + kPad +
      "btnClose\nwait 0.5\ntap PanelEditKit/btnFinishEdit\nwait 1\n"
      // The note plays its new pad.
      "midi on 40 127\nwait 0.1\nmidi off 40\nwait 2\n";
  const Outcome outcome = Run("--start-screen SplashLoader --audio-capture '" + Path("capture.wav") + "' --script '" +
                              WriteScript(script) + "'");
  ASSERT_EQ(outcome.code, 0) << outcome.output;
  EXPECT_NE(outcome.output.find("MIDI note 100 is not in the map"), std::string::npos) << outcome.output;
  EXPECT_NE(outcome.output.find("MIDI note 101 is not in the map"), std::string::npos) << outcome.output;

  // Only the learned note's line changed; comments, spacing and the line
  // that cannot be read are as the user left them.
  std::string expected = mine;
  const std::string old = "\n40  pads_1_b2   # Electric Snare -> Snare 2\n";
  expected.replace(expected.find(old), old.size(), "\n40  pads_1_a0   # Electric Snare -> Snare 2\n");
  EXPECT_EQ(ReadAll(Path("midi_map.txt")), expected);

  const std::regex noteLine(R"(midi 40 velocity 127 at ([0-9.]+) s)");
  std::smatch played;
  ASSERT_TRUE(std::regex_search(outcome.output, played, noteLine)) << outcome.output;
  const long onset = std::lround(std::stod(played[1]) * kRate) + kFixedDelay;
  const std::vector<float> capture = ReadLeftChannel(Path("capture.wav"));
  const std::vector<float> a0 = ReadLeftChannel(Path("data/KitDefault/pads_1_a0.wav"));
  const std::vector<float> b2 = ReadLeftChannel(Path("data/KitDefault/pads_1_b2.wav"));
  ASSERT_FALSE(capture.empty());
  ASSERT_FALSE(a0.empty());
  ASSERT_FALSE(b2.empty());
  const double asA0 = Similarity(capture, onset, a0);
  const double asB2 = Similarity(capture, onset, b2);
  EXPECT_GT(asA0, 0.9) << "note 40 does not sound like pad a0";
  EXPECT_GT(asA0, asB2 + 0.2) << "note 40 still sounds like pad b2 (" << asB2 << ")";
}

}  // namespace
}  // namespace dp
