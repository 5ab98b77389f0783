#pragma once

#include <memory>

namespace dp {

// Key presses injected through the X server's XTest extension, as a keyboard
// would make them. Kept apart since Xlib's macros clash with our names.
class X11Keys {
 public:
  // Null when the X server in DISPLAY cannot be reached.
  static std::unique_ptr<X11Keys> Open();
  ~X11Keys();
  X11Keys(const X11Keys&) = delete;
  X11Keys& operator=(const X11Keys&) = delete;

  // Puts the pointer at a screen point: without a window manager the keys go
  // to the window under it.
  void MovePointer(int x, int y);
  // keysym: the key's name ("1", "q"); sent at once.
  void Key(const char* keysym, bool isDown);

 private:
  explicit X11Keys(void* display) : display_(display) {}
  void* display_;
};

}  // namespace dp
