#include "app/midi_pads.h"

#include <algorithm>

namespace dp {

MidiPads& MidiPads::Instance() {
  static MidiPads instance;
  return instance;
}

MidiPads::ListenerId MidiPads::Listen(Listener listener) {
  listeners_.push_back({nextId_, std::move(listener)});
  return nextId_++;
}

void MidiPads::RemoveListener(ListenerId id) {
  std::erase_if(listeners_, [id](const Entry& entry) { return entry.id == id; });
}

bool MidiPads::Dispatch(const MidiPadTouch& touch) {
  // A listener may remove itself (the board screen closing) while it runs.
  const std::vector<Entry> listeners = listeners_;
  for (const Entry& entry : listeners) entry.listener(touch);
  return !listeners.empty();
}

}  // namespace dp
