#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dp {

// Keyboard keys by name, for whoever maps keys to actions (the board plays pads
// from the keyboard). Names are SDL's key names with single letters in lower
// case: "1", "q", "a", "Tab", "F1", "Space", "Escape". A held key reports one
// down (key repeat is dropped) and one up. Listeners run at once, while the
// event is dispatched. Main thread only.
class KeyInput {
 public:
  using Listener = std::function<void(const std::string& key)>;
  using ListenerId = int;

  static KeyInput& Instance();

  ListenerId OnKeyDown(Listener listener);
  ListenerId OnKeyUp(Listener listener);
  void RemoveListener(ListenerId id);

  void KeyDown(const std::string& key);
  void KeyUp(const std::string& key);
  bool IsDown(std::string_view key) const;

 private:
  struct Entry {
    ListenerId id;
    bool isDown;
    Listener listener;
  };
  void Notify(bool isDown, const std::string& key);

  std::vector<Entry> listeners_;
  std::vector<std::string> held_;
  ListenerId nextId_ = 1;
};

}  // namespace dp
