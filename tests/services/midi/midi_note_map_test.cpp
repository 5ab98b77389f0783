/*
 * Parses short note maps from string literals and checks what Find gives for a note, what Count
 * holds and which messages land in Errors. Parse also takes a source name, which the messages
 * repeat, and a predicate that decides whether a pad exists. A bad line costs only itself: the
 * good lines around it still map their notes.
 */
#include "services/midi/midi_note_map.h"

#include <gtest/gtest.h>

namespace dp {
namespace {

// Nine characters fit a name like pads_1_c1, so the ten of pads_3_a0x are refused.
bool IsPad(const std::string& target) { return target.starts_with("pads_") && target.size() == 9; }

TEST(MidiNoteMap, ReadsNotesCommentsAndBlankLines) {
  const auto map = MidiNoteMap::Parse(
      "# drums\n"
      "\n"
      "36 pads_1_c1   # Kick\n"
      "  38\tpads_1_b1\r\n"
      "127 pads_2_c4",
      "midi_map.txt", IsPad);
  EXPECT_TRUE(map.Errors().empty());
  EXPECT_EQ(map.Count(), 3);
  EXPECT_EQ(map.Find(36), "pads_1_c1");
  EXPECT_EQ(map.Find(38), "pads_1_b1");
  EXPECT_EQ(map.Find(127), "pads_2_c4");
}

TEST(MidiNoteMap, AnUnknownNotePlaysNothing) {
  const auto map = MidiNoteMap::Parse("36 pads_1_c1\n", "m", IsPad);
  // -1 and 128 lie just outside the MIDI range and must give an empty string like any unmapped
  // note.
  for (int note : {-1, 0, 35, 37, 127, 128}) EXPECT_EQ(map.Find(note), "") << note;
}

TEST(MidiNoteMap, EachBadLineIsNamedAndTheRestStillPlays) {
  struct Bad {
    const char* line;
    const char* why;
  };
  const Bad bad[] = {
      {"36", "wants a note and a pad"},     {"kick pads_1_c1", "0 to 127"},
      {"128 pads_1_c1", "0 to 127"},        {"-1 pads_1_c1", "0 to 127"},
      {"40x pads_1_c1", "0 to 127"},        {"41 pads_3_a0x", "no pad \"pads_3_a0x\""},
      {"42 pads_1_a0 pads_1_a1", "no pad"}, {"36 pads_1_a0", "already plays pads_1_c1"},
  };
  std::string text = "36 pads_1_c1\n";
  for (const Bad& line : bad) text += std::string(line.line) + "\n";
  text += "38 pads_1_b1\n";

  const auto map = MidiNoteMap::Parse(text, "midi_map.txt", IsPad);
  ASSERT_EQ(map.Errors().size(), std::size(bad));
  for (std::size_t i = 0; i < std::size(bad); ++i) {
    const std::string& error = map.Errors()[i];
    EXPECT_NE(error.find("midi_map.txt line " + std::to_string(i + 2) + ": \"" + bad[i].line + "\""), std::string::npos)
        << error;
    EXPECT_NE(error.find(bad[i].why), std::string::npos) << error;
  }
  EXPECT_EQ(map.Find(36), "pads_1_c1");  // the first line for a note holds
  EXPECT_EQ(map.Find(38), "pads_1_b1");
  EXPECT_EQ(map.Count(), 2);
}

}  // namespace
}  // namespace dp
