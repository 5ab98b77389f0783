/*
 * Tracks held keys by name and tells the listeners of each change, letting the keeper's answer,
 * asked once per press, decide which of them hear it.
 */
#include "app/key_input.h"

#include <algorithm>

namespace dp {

KeyInput& KeyInput::Instance() {
  static KeyInput instance;
  return instance;
}

KeyInput::ListenerId KeyInput::OnKeyDown(Listener listener, Reach reach) {
  listeners_.push_back({nextId_, true, std::move(listener), reach});
  return nextId_++;
}

KeyInput::ListenerId KeyInput::OnKeyUp(Listener listener) {
  listeners_.push_back({nextId_, false, std::move(listener)});
  return nextId_++;
}

void KeyInput::RemoveListener(ListenerId id) {
  std::erase_if(listeners_, [id](const Entry& entry) { return entry.id == id; });
}

void KeyInput::KeyDown(const std::string& key) {
  if (IsDown(key)) return;
  // Recorded before the listeners run, so IsDown is already true for this key inside them.
  held_.push_back(key);
  Notify(true, key, KeptBy());
}

void KeyInput::KeyUp(const std::string& key) {
  if (!IsDown(key)) return;
  std::erase(held_, key);
  Notify(false, key);
}

bool KeyInput::IsDown(std::string_view key) const { return std::ranges::find(held_, key) != held_.end(); }

void KeyInput::Notify(bool isDown, const std::string& key, Kept kept) {
  // A copy, so that a listener may add or remove listeners.
  const auto listeners = listeners_;
  // A listener removed during this round still hears the key; one added waits for the next.
  for (const auto& entry : listeners) {
    if (entry.isDown != isDown) continue;
    const bool hears = kept == Kept::None || (kept == Kept::Dialog && entry.reach == Reach::OverDialogs);
    if (hears) entry.listener(key);
  }
}

}  // namespace dp
