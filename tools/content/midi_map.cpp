/*
 * Writes the text of a MIDI map that assigns percussion notes to the pads of a kit. Drum-kit notes
 * find their group 1 pad by label, so several notes may share one pad; the remaining percussion
 * notes fill group 2 from its first pad on. Notes placed in the first pass are remembered so that
 * the second skips them. A missing label ends the work with an error instead of a partial map.
 */
#include "content/midi_map.h"

#include <array>
#include <cstdio>
#include <set>

namespace dp::content {
namespace {

// Indexed by a pad's place in its group, the number MidiMapText passes to Line.
constexpr std::array<const char*, 15> kPositions = {"a0", "a1", "a2", "a3", "a4", "b0", "b1", "b2",
                                                    "b3", "b4", "c0", "c1", "c2", "c3", "c4"};

// The table of these has to stay sorted by note, because group 2 takes its notes in table order.
struct PercussionNote {
  int note;
  const char* name;
};

// General MIDI's percussion key map, notes 35 to 81.
constexpr PercussionNote kPercussion[] = {
    {35, "Acoustic Bass Drum"},
    {36, "Bass Drum 1"},
    {37, "Side Stick"},
    {38, "Acoustic Snare"},
    {39, "Hand Clap"},
    {40, "Electric Snare"},
    {41, "Low Floor Tom"},
    {42, "Closed Hi-Hat"},
    {43, "High Floor Tom"},
    {44, "Pedal Hi-Hat"},
    {45, "Low Tom"},
    {46, "Open Hi-Hat"},
    {47, "Low-Mid Tom"},
    {48, "Hi-Mid Tom"},
    {49, "Crash Cymbal 1"},
    {50, "High Tom"},
    {51, "Ride Cymbal 1"},
    {52, "Chinese Cymbal"},
    {53, "Ride Bell"},
    {54, "Tambourine"},
    {55, "Splash Cymbal"},
    {56, "Cowbell"},
    {57, "Crash Cymbal 2"},
    {58, "Vibraslap"},
    {59, "Ride Cymbal 2"},
    {60, "Hi Bongo"},
    {61, "Low Bongo"},
    {62, "Mute Hi Conga"},
    {63, "Open Hi Conga"},
    {64, "Low Conga"},
    {65, "High Timbale"},
    {66, "Low Timbale"},
    {67, "High Agogo"},
    {68, "Low Agogo"},
    {69, "Cabasa"},
    {70, "Maracas"},
    {71, "Short Whistle"},
    {72, "Long Whistle"},
    {73, "Short Guiro"},
    {74, "Long Guiro"},
    {75, "Claves"},
    {76, "Hi Wood Block"},
    {77, "Low Wood Block"},
    {78, "Mute Cuica"},
    {79, "Open Cuica"},
    {80, "Mute Triangle"},
    {81, "Open Triangle"},
};

// The drum-kit notes and the group 1 label each one plays.
struct KitNote {
  int note;
  const char* label;
};
constexpr KitNote kKitNotes[] = {
    {35, "Kick 2"},    {36, "Kick"},       {37, "Rim"},       {38, "Snare"},     {39, "Clap"},    {40, "Snare 2"},
    {41, "Floor Tom"}, {42, "Closed Hat"}, {43, "Floor Tom"}, {44, "Pedal Hat"}, {45, "Tom Mid"}, {46, "Open Hat"},
    {47, "Tom Mid"},   {48, "Tom Hi"},     {49, "Crash"},     {50, "Tom Hi"},    {51, "Ride"},    {53, "Ride"},
    {55, "Splash"},    {57, "Crash"},      {59, "Ride"},
};

// Gives an empty string for a note outside 35 to 81.
const char* NameOf(int note) {
  for (const PercussionNote& entry : kPercussion)
    if (entry.note == note) return entry.name;
  return "";
}

std::string Line(int note, int group, int position, const std::string& label) {
  // snprintf cuts a line that does not fit, and the line break at its end goes with it, so labels
  // have to stay short. Note 36 on pad 0 with label Kick gives "36  pads_1_a0   # Bass Drum 1 ->
  // Kick".
  char text[160];
  std::snprintf(text, sizeof text, "%-3d pads_%d_%s   # %s -> %s\n", note, group, kPositions[position], NameOf(note),
                label.c_str());
  return text;
}

}  // namespace

Result<std::string> MidiMapText(const KitDefinition& kit) {
  std::string text =
      "# Which pad each MIDI note plays: one \"NOTE PAD\" pair a line, NOTE 0 to 127,\n"
      "# PAD pads_1_a0 ... pads_2_c4 (group, then row a-c from the top and column 0-4\n"
      "# from the left). '#' starts a comment. Every channel plays the same map; a\n"
      "# note that is not here plays nothing. The note's velocity scales the pad's\n"
      "# volume. Group 1: the General MIDI drum notes onto the pads of the default\n"
      "# kit that carry those sounds; group 2: the next percussion notes in order.\n"
      "\n# Group 1\n";
  std::set<int> used;
  for (const KitNote& entry : kKitNotes) {
    // Stays -1 until a label matches; if several pads carry the label, the first one wins.
    int position = -1;
    for (int i = 0; i < 15 && position < 0; ++i)
      if (kit.group1[static_cast<std::size_t>(i)].label == entry.label) position = i;
    if (position < 0) return Fail(std::string("MIDI map: kit ") + kit.id + " has no pad \"" + entry.label + "\"");
    text += Line(entry.note, 1, position, entry.label);
    used.insert(entry.note);
  }
  text += "\n# Group 2\n";
  int position = 0;
  for (const PercussionNote& entry : kPercussion) {
    // With the notes of kKitNotes taken, a0 gets 52, followed by 54, 56, 58 and then 60 to 70,
    // which ends at c4. Notes 71 to 81 stay unmapped.
    if (used.contains(entry.note) || position == 15) continue;
    text += Line(entry.note, 2, position, kit.group2[static_cast<std::size_t>(position)].label);
    ++position;
  }
  return text;
}

}  // namespace dp::content
