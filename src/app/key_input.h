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
// event is dispatched.
//
// The listeners are the board's keys. While a dialog or a text field keeps
// the keys (the keeper says so), a press reaches no listener: a letter typed
// into a popup neither strikes a pad nor closes the popup. Releases always
// reach them, so a pad held when a dialog opened is let go, and IsDown knows
// every key held, kept or not (Shift, Ctrl). Main thread only.
class KeyInput {
 public:
  using Listener = std::function<void(const std::string& key)>;
  using ListenerId = int;
  // True while a dialog or a text field keeps the keys from the listeners.
  using Keeper = std::function<bool()>;

  static KeyInput& Instance();

  ListenerId OnKeyDown(Listener listener);
  ListenerId OnKeyUp(Listener listener);
  void RemoveListener(ListenerId id);
  // One keeper at a time (the window's input router); none: nothing keeps keys.
  void SetKeeper(Keeper keeper) { keeper_ = std::move(keeper); }
  bool IsKept() const { return keeper_ && keeper_(); }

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
  Keeper keeper_;
  ListenerId nextId_ = 1;
};

}  // namespace dp
