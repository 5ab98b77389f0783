#pragma once

#include <functional>
#include <string>
#include <vector>

#include "services/result.h"

namespace dp {

// The road from LEARN to the MIDI map. The program's MIDI side opens a port
// here while it runs: which notes play a pad, and how a note is given to a
// pad (the map file rewritten, the map read again). Start arms learning for a
// pad; the next note-on the MIDI side sees goes to Take instead of playing,
// and becomes that pad's. Main thread only.
class MidiLearn {
 public:
  // A note given to a pad; previousPad is the pad it played before (empty
  // when it played none).
  struct Learned {
    int note = 0;
    std::string pad;
    std::string previousPad;
  };
  struct Port {
    std::function<std::vector<int>(const std::string& pad)> notesOf;
    std::function<Result<Learned>(int note, const std::string& pad)> assign;
  };
  using Done = std::function<void(const Result<Learned>& learned)>;

  static MidiLearn& Instance();

  void Open(Port port);
  void Close();
  bool IsOpen() const { return static_cast<bool>(port_.assign); }

  // The notes that play pad, lowest first; none without a port.
  std::vector<int> NotesOf(const std::string& pad) const;

  // The next note-on is for pad; onDone hears how it went. A second Start
  // replaces the first, which hears nothing.
  void Start(std::string pad, Done onDone);
  void Cancel();
  bool IsLearning() const { return !pad_.empty(); }
  const std::string& LearningPad() const { return pad_; }

  // The MIDI side's note-on: true when learning took it (it plays nothing).
  bool Take(int note);

 private:
  Port port_;
  std::string pad_;
  Done onDone_;
};

}  // namespace dp
