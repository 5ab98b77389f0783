/*
 * Turns a take into MIDI bytes in two passes over its events: the first settles one note for each
 * touched pad, the second writes a strike per touch with those notes, so both must skip the same
 * events.
 */
#include "recording/take_midi.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "services/midi/standard_midi_file.h"

namespace dp {
namespace {

bool IsStrike(const Record& event) { return event.Play && event.idDrum != "PADS_1" && event.idDrum != "PADS_2"; }

}  // namespace

int TakeMidi::Velocity(float strength) {
  if (!std::isfinite(strength)) return 127;
  // Rounded, then kept off 0: a strength of 0.5 gives 63.5 and so 64, while 0.001 rounds to 0 and
  // is lifted to 1.
  return std::clamp(static_cast<int>(std::lround(strength * 127.0f)), 1, 127);
}

std::map<std::string, int> TakeMidi::PadNotes(const Records& take, const MidiNoteMap* map) {
  std::map<std::string, int> notes;
  std::set<int> taken;
  if (map) {
    for (int note = 0; note < 128; ++note) {
      // Every note the map uses is reserved, even for pads this take does not touch, so a free
      // note cannot land on one.
      if (!map->Find(note).empty()) taken.insert(note);
    }
  }
  int next = kFirstFreeNote;
  for (const Record& event : take.itemRecord) {
    if (!IsStrike(event) || notes.contains(event.idDrum)) continue;
    int note = map ? map->FirstNoteOf(event.idDrum) : -1;
    if (note < 0) {
      while (next < 128 && taken.contains(next)) ++next;
      // Past 127 every note is spoken for: the rest share the last one.
      note = next < 128 ? next : 127;
      taken.insert(note);
    }
    notes.emplace(event.idDrum, note);
  }
  return notes;
}

std::vector<std::uint8_t> TakeMidi::ToFile(const Records& take, const MidiNoteMap* map) {
  const auto notes = PadNotes(take, map);
  std::vector<MidiStrike> strikes;
  for (const Record& event : take.itemRecord) {
    if (!IsStrike(event)) continue;
    strikes.push_back({static_cast<double>(event.time), notes.at(event.idDrum), Velocity(event.strength)});
  }
  return StandardMidiFile::WriteDrums(strikes, take.BpmOrDefault());
}

}  // namespace dp
