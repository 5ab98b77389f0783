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
// Dialogs keep the keys to themselves. While a dialog or a text field keeps
// the keys (the keeper says so), a press reaches no board listener: a letter
// typed into a popup neither strikes a pad nor closes the popup. A command
// listener (Reach::OverDialogs: undo, say) still hears presses over a dialog,
// but not while a text field has the focus, where the keys are the text's.
// Releases always reach every listener, so a pad held when a dialog opened is
// let go, and IsDown knows every key held, kept or not (Shift, Ctrl).
// Main thread only.
class KeyInput {
 public:
  using Listener = std::function<void(const std::string& key)>;
  using ListenerId = int;
  // Who keeps the keys now: nobody, a dialog over the board, or a text field.
  enum class Kept { None, Dialog, TextField };
  using Keeper = std::function<Kept()>;
  // The presses a listener hears: only with nothing open (pads, transport),
  // or over dialogs too (commands).
  enum class Reach { Board, OverDialogs };

  static KeyInput& Instance();

  ListenerId OnKeyDown(Listener listener, Reach reach = Reach::Board);
  ListenerId OnKeyUp(Listener listener);
  void RemoveListener(ListenerId id);
  // One keeper at a time (the window's input router); none: nothing keeps keys.
  void SetKeeper(Keeper keeper) { keeper_ = std::move(keeper); }
  Kept KeptBy() const { return keeper_ ? keeper_() : Kept::None; }

  void KeyDown(const std::string& key);
  void KeyUp(const std::string& key);
  bool IsDown(std::string_view key) const;

 private:
  struct Entry {
    ListenerId id;
    bool isDown;
    Listener listener;
    Reach reach = Reach::Board;
  };
  void Notify(bool isDown, const std::string& key, Kept kept = Kept::None);

  std::vector<Entry> listeners_;
  std::vector<std::string> held_;
  Keeper keeper_;
  ListenerId nextId_ = 1;
};

}  // namespace dp
