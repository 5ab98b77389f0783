#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "app/sdl_handles.h"

namespace dp {

// Sleeps the window loop until input arrives or a deadline passes. Where the
// video driver waits on the window system itself (X11, Wayland), SDL's own wait
// does it, and SDL_PushEvent from any thread wakes it. Drivers without such a
// wait (offscreen, dummy) would have SDL poll every millisecond; there an event
// watch wakes the loop the moment an event is queued, from whichever thread
// queued it. Main thread only, apart from the watch.
class InputWait {
 public:
  using Clock = std::chrono::steady_clock;

  InputWait();
  ~InputWait();
  InputWait(const InputWait&) = delete;
  InputWait& operator=(const InputWait&) = delete;

  // Takes the next event into event, waiting for one until deadline; false
  // when none came.
  bool Next(InputEvent& event, Clock::time_point deadline);

 private:
  static int OnEventQueued(void* self, InputEvent* event);

  bool usesWatch_ = false;
  std::mutex mutex_;
  std::condition_variable queued_;
  bool isQueued_ = false;
};

}  // namespace dp
