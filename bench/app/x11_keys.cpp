/*
 * Fakes pointer moves and key presses over one X server connection, held from opening to
 * destruction.
 */
#include "app/x11_keys.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace dp {

std::unique_ptr<X11Keys> X11Keys::Open() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return nullptr;
  // The constructor is private, so std::make_unique could not call it.
  return std::unique_ptr<X11Keys>(new X11Keys(display));
}

X11Keys::~X11Keys() { XCloseDisplay(static_cast<Display*>(display_)); }

void X11Keys::MovePointer(int x, int y) {
  auto* display = static_cast<Display*>(display_);
  XTestFakeMotionEvent(display, -1, x, y, 0);
  // Xlib buffers requests; without the flush this one could wait in the process.
  XFlush(display);
}

void X11Keys::Key(const char* keysym, bool isDown) {
  auto* display = static_cast<Display*>(display_);
  const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(keysym));
  XTestFakeKeyEvent(display, code, isDown ? True : False, 0);
  XFlush(display);
}

}  // namespace dp
