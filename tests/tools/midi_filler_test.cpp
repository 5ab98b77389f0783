/*
 * Checks that Insert adds two filler bytes to a MIDI file at fixed positions, that Remove restores
 * the file byte for byte, and that both refuse data that is too short.
 */
#include "music/midi_filler.h"

#include <gtest/gtest.h>

#include "content/midi.h"
#include "tools/content_checks.h"

namespace dp {
namespace {

TEST(MidiFiller, StoredFileCarriesTheFillerBytesAndRemovalGivesTheMidiFileBack) {
  auto midi = content::ToStandardMidiFile(content::Compose({.title = "Test", .sections = 1}));
  ASSERT_EQ(test::ParseStandardMidi(midi).error, "");
  auto stored = midi_filler::Insert(midi);
  ASSERT_TRUE(stored);
  ASSERT_EQ(stored->size(), midi.size() + 2);
  // The positions count bytes in the stored file, not in the original.
  for (size_t i = 0; i < midi_filler::kPositions.size(); ++i)
    EXPECT_EQ((*stored)[midi_filler::kPositions[i]], midi_filler::kBytes[i]);
  auto restored = midi_filler::Remove(*stored);
  ASSERT_TRUE(restored);
  EXPECT_EQ(*restored, midi);
}

TEST(MidiFiller, DataTooShortForAMidiHeaderIsRefused) {
  std::vector<uint8_t> tiny(midi_filler::kMinimumMidiSize - 1, 0);
  EXPECT_FALSE(midi_filler::Insert(tiny));
  // Stored data is two bytes longer, so its limit is the minimum plus 2: plus 1 is refused here,
  // and plus 2 passes below.
  std::vector<uint8_t> shortStored(midi_filler::kMinimumMidiSize + 1, 0);
  auto removed = midi_filler::Remove(shortStored);
  ASSERT_FALSE(removed);
  EXPECT_NE(removed.error().message.find("too short"), std::string::npos);
  EXPECT_TRUE(midi_filler::Remove(std::vector<uint8_t>(midi_filler::kMinimumMidiSize + 2, 0)));
}

}  // namespace
}  // namespace dp
