#include "services/midi/midi_map_text.h"

#include <algorithm>

namespace dp {

std::string MidiMapText::WithNote(std::string_view text, int note, const std::string& target,
                                  const MidiNoteMap::TargetCheck& isTarget) {
  const MidiNoteMap map = MidiNoteMap::Parse(text, "", isTarget);
  const int line = map.LineOf(note);
  if (line == 0) {
    std::string changed(text);
    if (!changed.empty() && changed.back() != '\n') changed += '\n';
    return changed + std::to_string(note) + "  " + target + "   # learned\n";
  }
  // The start of the note's line.
  std::size_t start = 0;
  for (int number = 1; number < line; ++number) start = text.find('\n', start) + 1;
  // The old target: the second word of the line, where the parser took it.
  const std::size_t noteEnd = text.find_first_of(" \t", text.find_first_not_of(" \t", start));
  const std::size_t targetStart = text.find_first_not_of(" \t", noteEnd);
  const std::size_t targetEnd = std::min(text.find_first_of(" \t\r\n#", targetStart), text.size());
  std::string changed(text.substr(0, targetStart));
  changed += target;
  changed += text.substr(targetEnd);
  return changed;
}

}  // namespace dp
