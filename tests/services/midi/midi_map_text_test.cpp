#include "services/midi/midi_map_text.h"

#include <gtest/gtest.h>

namespace dp {
namespace {

bool IsPad(const std::string& target) { return target.starts_with("pads_") && target.size() == 9; }

// A map as a person keeps it: a header, groups, spacing of their own, a line
// that does not read, a note given twice.
constexpr const char* kMap =
    "# my kit\n"
    "\n"
    "36  pads_1_c1   # Kick\n"
    "38\tpads_1_b1\r\n"
    "40 nopad # typo\n"
    "40 pads_1_b2#snare 2\n"
    "40 pads_1_a4\n"
    "42 pads_1_c0";

TEST(MidiMapText, OnlyTheLearnedNoteChangesEverythingElseStaysByteForByte) {
  const struct {
    const char* name;
    int note;
    const char* target;
    std::string expected;
  } cases[] = {
      {"a mapped note keeps its spacing and comment", 36, "pads_2_a0",
       "# my kit\n\n36  pads_2_a0   # Kick\n38\tpads_1_b1\r\n40 nopad # typo\n40 pads_1_b2#snare 2\n40 pads_1_a4\n42 "
       "pads_1_c0"},
      {"a tab and a CR stay", 38, "pads_1_a0",
       "# my kit\n\n36  pads_1_c1   # Kick\n38\tpads_1_a0\r\n40 nopad # typo\n40 pads_1_b2#snare 2\n40 pads_1_a4\n42 "
       "pads_1_c0"},
      // The line the note plays from, not the unreadable one before it nor the
      // duplicate after it.
      {"the line that counts changes", 40, "pads_2_c4",
       "# my kit\n\n36  pads_1_c1   # Kick\n38\tpads_1_b1\r\n40 nopad # typo\n40 pads_2_c4#snare 2\n40 pads_1_a4\n42 "
       "pads_1_c0"},
      {"the last line without its newline", 42, "pads_1_a1",
       "# my kit\n\n36  pads_1_c1   # Kick\n38\tpads_1_b1\r\n40 nopad # typo\n40 pads_1_b2#snare 2\n40 pads_1_a4\n42 "
       "pads_1_a1"},
      {"a new note is added at the end", 50, "pads_1_a0",
       "# my kit\n\n36  pads_1_c1   # Kick\n38\tpads_1_b1\r\n40 nopad # typo\n40 pads_1_b2#snare 2\n40 pads_1_a4\n42 "
       "pads_1_c0\n50  pads_1_a0   # learned\n"},
  };
  for (const auto& c : cases) {
    const std::string changed = MidiMapText::WithNote(kMap, c.note, c.target, IsPad);
    EXPECT_EQ(changed, c.expected) << c.name;
    const MidiNoteMap map = MidiNoteMap::Parse(changed, "m", IsPad);
    EXPECT_EQ(map.Find(c.note), c.target) << c.name;
  }
}

TEST(MidiMapText, AnEmptyMapGetsItsFirstLine) {
  EXPECT_EQ(MidiMapText::WithNote("", 36, "pads_1_a0", IsPad), "36  pads_1_a0   # learned\n");
}

}  // namespace
}  // namespace dp
