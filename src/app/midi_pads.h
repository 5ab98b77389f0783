#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace dp {

// A pad touched or let go from a MIDI controller, as the board receives it.
struct MidiPadTouch {
  std::string padId;  // combined id, pads_1_a0 … pads_2_c4
  int note = 0;
  int velocity = 0;  // 1..127 on a touch
  bool isDown = true;
  std::int64_t arrivalNs = 0;  // when the note arrived, on the mixer's clock
};

// Where MIDI touches go on the main thread: the board screen listens while it
// is up (as it does to KeyInput), and nothing plays while no one listens.
// Listeners run at once, while the touch is dispatched. Main thread only.
class MidiPads {
 public:
  using Listener = std::function<void(const MidiPadTouch& touch)>;
  using ListenerId = int;

  static MidiPads& Instance();

  ListenerId Listen(Listener listener);
  void RemoveListener(ListenerId id);
  // True when someone listened (the board is up).
  bool Dispatch(const MidiPadTouch& touch);

 private:
  struct Entry {
    ListenerId id;
    Listener listener;
  };
  std::vector<Entry> listeners_;
  ListenerId nextId_ = 1;
};

}  // namespace dp
