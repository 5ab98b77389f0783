#pragma once

#include <string>
#include <string_view>

#include "services/midi/midi_note_map.h"

namespace dp {

// Changes one note of a MIDI map's text (MidiNoteMap's format) the way a
// person editing the file would: the line the note is read from gets the new
// target in place of the old one, its spacing and comment as they were; a
// note the map lacks is added as a line at the end. Every other line,
// comments and lines that cannot be read included, stays byte for byte.
// Plain data: any thread.
class MidiMapText {
 public:
  // text with note playing target; isTarget as for MidiNoteMap::Parse.
  static std::string WithNote(std::string_view text, int note, const std::string& target,
                              const MidiNoteMap::TargetCheck& isTarget);
};

}  // namespace dp
