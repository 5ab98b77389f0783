#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "app/canvas_view.h"
#include "app/key_input.h"
#include "app/sdl_handles.h"
#include "services/ui/ui_input.h"

namespace dp {

// Hands every SDL input event to the UI the moment it is taken off the queue:
// fingers and the mouse to UiInput as canvas points (the mouse is pointer 0,
// each finger gets its own id from 1 up while it touches), typed text to the
// focused text input, keys to KeyInput, Escape and the Android back key to
// BackKey. Mouse events that SDL makes up from touches are dropped, since the
// finger itself already arrived.
//
// Dialogs keep the keys to themselves: while a text field has the focus or a
// dialog's backdrop covers the canvas, KeyInput's board listeners hear no
// press (see KeyInput::Reach). Escape is the back key whatever is open, and Enter
// ends the edit of the focused field and then presses the confirming button
// (Button::confirmsOnEnter) of the popup on top.
//
// A finger's press carries the pressure the device measured.
//
// Touches can also come from other threads (benchmarks) as SDL user events
// that carry the moment they arrived: PushTouch queues one, and Dispatch hands
// it on with that moment on the mixer's clock, so what it plays is placed
// after its arrival, not after the moment the window loop got round to it.
//
// Main thread only, apart from PushTouch and NowNs.
class InputRouter {
 public:
  enum class TouchPhase : int { Down = 0, Move = 1, Up = 2 };
  // Pointer ids of pushed touches start here, clear of the mouse, real
  // fingers and the script's.
  static constexpr int kPushedPointerBase = 100000;

  // Any thread: queues a touch of pointer at a canvas point (y down) that
  // arrived at arrivalNs on the monotonic clock (NowNs). False when SDL's queue
  // refused it.
  static bool PushTouch(TouchPhase phase, int pointer, Vec2 point, std::int64_t arrivalNs);
  // Any thread: the monotonic clock of arrival stamps, in ns.
  static std::int64_t NowNs();
  // The SDL event type of pushed touches.
  static std::uint32_t TouchEventType();

  InputRouter(UiInput& ui, KeyInput& keys);
  ~InputRouter();
  InputRouter(const InputRouter&) = delete;
  InputRouter& operator=(const InputRouter&) = delete;

  // A text field has the focus, or a dialog covers the canvas, or neither.
  KeyInput::Kept KeepsKeys() const;

  // The window's size in the points its mouse events use.
  void SetWindowSize(int width, int height);
  // A point of the window (in the points its mouse events use) on the canvas.
  Vec2 ToCanvas(float x, float y) const { return FromWindow(x, y); }
  // True when the event was input (and has been handled).
  bool Dispatch(const InputEvent& event);

  // Key names as KeyInput gives them: SDL's name, one letter in lower case.
  static std::string KeyName(KeyCode key);
  // The key of a name ("Back" is the Android back key); SDLK_UNKNOWN for none.
  static KeyCode KeyFromName(const std::string& name);

 private:
  Vec2 FromWindow(float x, float y) const { return view_.ToCanvas({x, y}); }
  void OnKey(const KeyEvent& key, bool isDown);
  void OnPushedTouch(const UserEvent& touch);
  // Presses the confirming button of the popup on top, if one is reachable.
  void ConfirmTopPopup();
  int FingerPointer(FingerId finger, bool allocate);

  UiInput& ui_;
  KeyInput& keys_;
  int windowWidth_ = static_cast<int>(kCanvasWidth);
  int windowHeight_ = static_cast<int>(kCanvasHeight);
  CanvasView view_;
  std::map<FingerId, int> fingers_;
};

}  // namespace dp
