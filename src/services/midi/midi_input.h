#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "services/result.h"

namespace dp {

// One note of a MIDI controller as it arrived.
struct MidiNote {
  bool isOn = true;            // a note-on of velocity 0 arrives as a note-off
  int channel = 0;             // 0..15
  int note = 0;                // 0..127
  int velocity = 0;            // 1..127 for a note-on
  std::int64_t arrivalNs = 0;  // on the clock given to MidiInput, taken when the event was read
};

// A MIDI source the sequencer offers: "20:0" and its client and port names.
struct MidiPortInfo {
  int client = 0;
  int port = 0;
  std::string clientName;
  std::string portName;
  std::string Address() const { return std::to_string(client) + ":" + std::to_string(port); }
  std::string Describe() const { return Address() + "  " + clientName + " - " + portName; }
};

// The system's MIDI inputs through the ALSA sequencer. It opens a client of its
// own with one input port and connects every source to it (or only the chosen
// one), also those that appear while it runs (a controller plugged in later):
// the sequencer announces new ports and the reader connects them as they come.
// On a machine without a sequencer it says so in one log line and reads only
// what Inject gives it.
//
// Threads: Start and the destructor are for one owner thread (the main
// thread); Inject and ListInputs for any thread. The reader thread is the only one that takes events: it stamps each
// note with the clock the moment it is read and hands it to onNote on that
// same thread, so onNote must be quick and thread-safe (post it, do not play
// it).
class MidiInput {
 public:
  struct Options {
    // Only sources whose address ("20:0") equals this, or whose client or port
    // name contains it (case does not matter); every source when empty.
    std::optional<std::string> only;
    // False: the sequencer is left alone and only Inject gives notes.
    bool useSequencer = true;
    // Nanoseconds on the clock the notes are stamped with; steady_clock when empty.
    std::function<std::int64_t()> clock;
    // Runs on the reader thread for every note-on and note-off.
    std::function<void(const MidiNote&)> onNote;
  };

  // Never null: without a sequencer the reader runs for Inject alone.
  static std::unique_ptr<MidiInput> Start(Options options);
  ~MidiInput();
  MidiInput(const MidiInput&) = delete;
  MidiInput& operator=(const MidiInput&) = delete;

  // The sources on the system now, or why there are none to be had.
  static Result<std::vector<MidiPortInfo>> ListInputs();

  bool HasSequencer() const { return hasSequencer_; }
  // Sources connected so far (announcements of later ones come in on the reader).
  int ConnectedCount() const { return connected_.load(); }

  // Raw MIDI bytes handled as if a source had sent them: they go through the
  // library's own byte parser and then the reader's road, stamp included.
  // Returns once the reader has handed the notes to onNote.
  void Inject(std::vector<std::uint8_t> bytes);

 private:
  struct State;
  explicit MidiInput(Options options);
  void Open();
  void Run();
  bool IsWanted(const MidiPortInfo& source) const;
  // Connects source to our port once; the owner thread before the reader
  // starts, the reader afterwards.
  void Connect(const MidiPortInfo& source, const std::string& prefix);

  Options options_;
  std::unique_ptr<State> state_;
  bool hasSequencer_ = false;
  std::atomic<int> connected_{0};
};

}  // namespace dp
