#include "recording/take_midi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "app/midi_hand_off.h"
#include "services/midi/standard_midi_file.h"
#include "support/smf_reader.h"
#include "support/three_strike_take.h"

namespace dp {
namespace {

using test::TakeOfThreeStrikes;

MidiNoteMap Map(const std::string& text) { return MidiNoteMap::Parse(text, "map", MidiHandOff::IsPadId); }

TEST(TakeMidi, ThreeStrikesReadBackOnTheDrumChannelAtTheirTimes) {
  const Records take = TakeOfThreeStrikes();
  const MidiNoteMap map = Map("38 pads_1_a0\n36 pads_1_c1\n40 pads_1_c1\n35 pads_1_b0\n");
  for (const float bpm : {120.0f, 40.0f, 97.3f, 240.0f}) {
    Records tempo = take;
    if (bpm != 120.0f) tempo.bpm = bpm;
    const test::SmfFile file = test::ReadSmf(TakeMidi::ToFile(tempo, &map));
    ASSERT_EQ(file.error, "") << bpm;
    EXPECT_TRUE(file.format == 0 || file.format == 1);
    ASSERT_EQ(file.tempos.size(), 1u);
    EXPECT_NEAR(60e6 / file.tempos[0], bpm, 0.01) << bpm;
    ASSERT_EQ(file.noteOns.size(), 3u) << bpm;
    // The strike's strength is its velocity (0.252 of 127 is 32), and the
    // faintest strike is still a note.
    const std::vector<std::tuple<double, int, int>> expected = {{0.02, 36, 127}, {0.52, 38, 32}, {1.34, 37, 1}};
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(file.noteOns[i].channel, 10);
      EXPECT_EQ(file.noteOns[i].velocity, std::get<2>(expected[i])) << i;
      EXPECT_EQ(file.noteOns[i].note, std::get<1>(expected[i])) << i;
      EXPECT_NEAR(file.noteOns[i].seconds, std::get<0>(expected[i]), 0.001) << bpm << " strike " << i;
    }
  }
}

// A pad takes the first note the map gives it; one the map leaves out takes
// the lowest note from 35 up that neither the map nor an earlier pad holds.
TEST(TakeMidi, PadsTakeTheirFirstMappedNoteOrTheNextFreeOne) {
  Records take;
  for (const char* pad : {"pads_1_a0", "pads_1_a1", "pads_1_a2", "pads_1_a3", "pads_1_a0"})
    take.itemRecord.push_back({0, pad, false, true});
  const MidiNoteMap map = Map("# a comment\n70 pads_1_a1\n50 pads_1_a1\n35 pads_1_c4\n36 pads_1_c3\n38 nowhere\n");
  const auto notes = TakeMidi::PadNotes(take, &map);
  EXPECT_EQ(notes,
            (std::map<std::string, int>{{"pads_1_a0", 37}, {"pads_1_a1", 50}, {"pads_1_a2", 38}, {"pads_1_a3", 39}}));
  EXPECT_EQ(TakeMidi::PadNotes(take, nullptr).at("pads_1_a3"), 38);
}

// A controller's note recorded and exported comes out at its own velocity.
TEST(TakeMidi, EveryVelocityComesBackAsItWasPlayed) {
  for (int velocity = 1; velocity <= 127; ++velocity) {
    // As the recorder keeps a strength: to a thousandth.
    const float strength = std::round(static_cast<float>(velocity) / 127.0f * 1000) / 1000;
    EXPECT_EQ(TakeMidi::Velocity(strength), velocity);
  }
  EXPECT_EQ(TakeMidi::Velocity(0), 1);
  EXPECT_EQ(TakeMidi::Velocity(NAN), 127);
}

TEST(TakeMidi, ATakeWithoutStrikesIsAFileWithoutNotes) {
  Records take;
  take.itemRecord = {{0, "PADS_2", false, true}, {0.5f, "pads_1_a0", false, false}};
  const test::SmfFile file = test::ReadSmf(TakeMidi::ToFile(take, nullptr));
  EXPECT_EQ(file.error, "");
  EXPECT_TRUE(file.noteOns.empty());
}

TEST(StandardMidiFile, ClampsWhatAFileCannotSay) {
  const std::vector<MidiStrike> strikes = {{-1, 200, 0}, {NAN, -4, 300}};
  const test::SmfFile file = test::ReadSmf(StandardMidiFile::WriteDrums(strikes, 0));
  ASSERT_EQ(file.error, "");
  ASSERT_EQ(file.noteOns.size(), 2u);
  EXPECT_EQ(file.noteOns[0].note, 127);
  EXPECT_EQ(file.noteOns[0].velocity, 1);
  EXPECT_EQ(file.noteOns[1].note, 0);
  EXPECT_EQ(file.noteOns[1].velocity, 127);
  EXPECT_EQ(file.noteOns[1].seconds, 0);
  EXPECT_EQ(file.tempos, std::vector<std::uint32_t>{500000});
}

}  // namespace
}  // namespace dp
