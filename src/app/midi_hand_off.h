#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/sdl_handles.h"
#include "editing/midi_learn.h"
#include "services/midi/midi_input.h"
#include "services/midi/midi_note_map.h"
#include "services/result.h"

namespace dp {

// Where the MIDI road of one run starts: which inputs, which map.
struct MidiSetup {
  // Open only this input (see MidiInput::Options::only); every input when empty.
  std::optional<std::string> only;
  // Whether the system's inputs are opened at all; notes given to Inject play
  // either way (headless runs leave the system's inputs alone).
  bool useSystemInputs = true;
  // The map the user edits, made from the packaged one when it is missing.
  std::string mapFile;
  std::string packagedMap;
  // Nanoseconds on the mixer's clock; notes are stamped with it as they arrive.
  std::function<std::int64_t()> clock;
};

// MIDI notes to pad touches. The MIDI reader thread stamps each note as it
// arrives and posts it (Post); the main thread takes it with the rest of its
// input (Dispatch), finds the note's pad in the map and hands the touch, stamp
// and velocity with it, to MidiPads. A note the map does not know is ignored
// (said once in the log). Post is the only step that knows how a note crosses
// to the main thread: an SDL user event, which wakes the window loop at once.
//
// Threads: Post runs on the MIDI reader thread, Inject and Current on any
// thread; everything else on the main thread, which also owns the object.
class MidiHandOff {
 public:
  // Reads the map (a bad line is logged with its number, the rest plays) and
  // opens the inputs; without a MIDI system it logs one line and plays on.
  static std::unique_ptr<MidiHandOff> Start(MidiSetup setup);
  ~MidiHandOff();

  // The pad ids a map may name: pads_1_a0 … pads_2_c4.
  static bool IsPadId(const std::string& target);
  // Reads the map file, making it from the packaged one first if it is missing.
  static MidiNoteMap LoadMap(const std::string& mapFile, const std::string& packagedMap);
  // One line for each MIDI input on the system, or why there are none.
  static std::string DescribeInputs();

  // MIDI reader thread: the note crosses to the main thread with its stamp.
  void Post(const MidiNote& note);
  // Main thread: true when the event was a posted note (and has been handled).
  bool Dispatch(const InputEvent& event);
  // Raw bytes as if a controller had sent them (scripts and tests); returns
  // once they are posted.
  void Inject(std::vector<std::uint8_t> bytes);

  const MidiNoteMap& Map() const { return map_; }
  // LEARN: note plays pad from now on. The map file is read again (so hand
  // edits made meanwhile stay), gets the one line changed or added, and is
  // replaced whole; on any failure the file and the map stay as they were.
  Result<MidiLearn::Learned> Learn(int note, const std::string& pad);
  MidiInput* Input() { return input_.get(); }

  // The run's hand-off while it lives, for whoever measures the road from
  // outside (benchmarks); null otherwise. Any thread; Inject may be called
  // from any thread, the rest only from the main thread.
  static MidiHandOff* Current();
  // For each note that touched a pad: the nanoseconds from its arrival until
  // the touch had been handled (its sound command sent to the mixer), on the
  // clock the notes are stamped with. The first kMaxDelays notes.
  static constexpr std::size_t kMaxDelays = 100000;
  const std::vector<std::int64_t>& TouchDelays() const { return touchDelays_; }

 private:
  explicit MidiHandOff(MidiNoteMap map) : map_(std::move(map)) {}
  void Deliver(const MidiNote& note);

  MidiNoteMap map_;
  std::string mapFile_;
  std::string packagedMap_;
  std::function<std::int64_t()> clock_;
  std::vector<std::int64_t> touchDelays_;
  std::uint32_t eventType_ = 0;
  std::unique_ptr<MidiInput> input_;
  std::set<int> unmappedSeen_;
};

}  // namespace dp
