/*
 * Remembers one pad that waits for a note and, when Take gets the note, passes both to the assign
 * function of the open port and the outcome to the waiting callback.
 */
#include "editing/midi_learn.h"

#include <utility>

namespace dp {

MidiLearn& MidiLearn::Instance() {
  static MidiLearn instance;
  return instance;
}

void MidiLearn::Open(Port port) { port_ = std::move(port); }

void MidiLearn::Close() {
  port_ = {};
  Cancel();
}

std::vector<int> MidiLearn::NotesOf(const std::string& pad) const {
  return port_.notesOf ? port_.notesOf(pad) : std::vector<int>{};
}

void MidiLearn::Start(std::string pad, Done onDone) {
  pad_ = std::move(pad);
  onDone_ = std::move(onDone);
}

void MidiLearn::Cancel() {
  pad_.clear();
  onDone_ = nullptr;
}

// The wait is cleared before either callback runs, so onDone can call Start again without its new
// wait being wiped.
bool MidiLearn::Take(int note) {
  if (pad_.empty()) return false;
  const std::string pad = std::exchange(pad_, {});
  const Done onDone = std::exchange(onDone_, nullptr);
  const Result<Learned> learned = port_.assign ? port_.assign(note, pad) : Result<Learned>(Fail("MIDI is off"));
  if (onDone) onDone(learned);
  return true;
}

}  // namespace dp
