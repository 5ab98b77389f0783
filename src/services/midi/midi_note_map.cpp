/*
 * Reads lines of note and target into two arrays indexed by note, one for the target and one for
 * the line it came from, and answers lookups from them. An empty target marks a note without one,
 * which every lookup and the duplicate check rely on. Lines that are refused become error messages
 * and leave the arrays untouched.
 */
#include "services/midi/midi_note_map.h"

#include <charconv>

namespace dp {
namespace {

// Dropping '\r' as well lets files with Windows line ends read the same.
std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

}  // namespace

MidiNoteMap MidiNoteMap::Parse(std::string_view text, const std::string& source, const TargetCheck& isTarget) {
  MidiNoteMap map;
  int number = 0;
  while (!text.empty()) {
    // Blank and comment lines count too, since MidiMapText::WithNote finds a line again by
    // counting line breaks up to this number.
    ++number;
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Taken before the comment is cut, so an error quotes the whole line.
    const std::string_view raw = Trim(line);
    if (const auto comment = line.find('#'); comment != std::string_view::npos) line = line.substr(0, comment);
    line = Trim(line);
    if (line.empty()) continue;

    auto fail = [&](const std::string& why) {
      map.errors_.push_back(source + " line " + std::to_string(number) + ": \"" + std::string(raw) + "\": " + why);
    };
    const auto gap = line.find_first_of(" \t");
    if (gap == std::string_view::npos) {
      fail("wants a note and a pad, as in \"36 pads_1_c1\"");
      continue;
    }
    const std::string_view noteText = line.substr(0, gap);
    // Never empty: line is already trimmed, so something other than a blank follows the gap.
    const std::string target(Trim(line.substr(gap)));
    int note = -1;
    auto [at, error] = std::from_chars(noteText.data(), noteText.data() + noteText.size(), note);
    // from_chars stops at the first character that is no digit, so "36x" gives 36 and is caught
    // only by comparing at with the end.
    if (error != std::errc() || at != noteText.data() + noteText.size() || note < 0 || note > 127) {
      fail("the note must be a number from 0 to 127");
      continue;
    }
    if (target.find_first_of(" \t") != std::string::npos || (isTarget && !isTarget(target))) {
      fail("no pad \"" + target + "\" (pads_1_a0 … pads_2_c4)");
      continue;
    }
    auto& slot = map.targets_[static_cast<std::size_t>(note)];
    if (!slot.empty()) {
      fail("note " + std::to_string(note) + " already plays " + slot);
      continue;
    }
    // Target and line are set together, so LineOf names the line that won when a note is repeated.
    slot = target;
    map.lines_[static_cast<std::size_t>(note)] = number;
  }
  return map;
}

const std::string& MidiNoteMap::Find(int note) const {
  // Static, because the function returns a reference that must outlive the call.
  static const std::string kNone;
  if (note < 0 || note > 127) return kNone;
  return targets_[static_cast<std::size_t>(note)];
}

int MidiNoteMap::FirstNoteOf(const std::string& target) const {
  for (std::size_t note = 0; note < targets_.size(); ++note) {
    // Without the empty check, an empty target would match every unused note.
    if (!target.empty() && targets_[note] == target) return static_cast<int>(note);
  }
  return -1;
}

std::vector<int> MidiNoteMap::NotesOf(const std::string& target) const {
  std::vector<int> notes;
  for (std::size_t note = 0; note < targets_.size(); ++note) {
    if (!target.empty() && targets_[note] == target) notes.push_back(static_cast<int>(note));
  }
  return notes;
}

int MidiNoteMap::LineOf(int note) const {
  if (note < 0 || note > 127) return 0;
  return lines_[static_cast<std::size_t>(note)];
}

int MidiNoteMap::Count() const {
  int count = 0;
  for (const auto& target : targets_) count += target.empty() ? 0 : 1;
  return count;
}

}  // namespace dp
