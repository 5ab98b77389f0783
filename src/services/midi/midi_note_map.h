#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dp {

// Which target a MIDI note plays, read from a small text file the user can
// edit: one "NOTE TARGET" pair a line, NOTE 0..127, '#' starts a comment,
// blank lines are skipped, and every channel plays the same map.
//
//   36 pads_1_c1   # Kick
//
// A line that cannot be read is reported with its number and skipped; every
// good line still counts, so one typo does not take the whole kit away. A
// note given twice keeps its first target. Plain data: any thread.
class MidiNoteMap {
 public:
  using TargetCheck = std::function<bool(const std::string& target)>;

  // isTarget says whether a target names something that can be played.
  static MidiNoteMap Parse(std::string_view text, const std::string& source, const TargetCheck& isTarget);

  // The note's target; empty when the map has none for it.
  const std::string& Find(int note) const;
  int Count() const;
  // The lowest note that plays target; -1 when none does.
  int FirstNoteOf(const std::string& target) const;
  // Every note that plays target, lowest first.
  std::vector<int> NotesOf(const std::string& target) const;
  // The line (from 1) the note's target was read from; 0 when none.
  int LineOf(int note) const;
  // "source line N: why", one for each line that was skipped.
  const std::vector<std::string>& Errors() const { return errors_; }

 private:
  std::array<std::string, 128> targets_{};
  std::array<int, 128> lines_{};
  std::vector<std::string> errors_;
};

}  // namespace dp
