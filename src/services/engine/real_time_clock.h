#pragma once

#include <chrono>

#include "services/engine/engine.h"

namespace dp {

// Paces the window's frame loop on the wall clock:
//
//   RealTimeClock clock(engine);
//   while (running) { PollInput(); engine.Step(clock.WaitForNextFrame()); Draw(); }
//
// It sleeps out the rest of the frame at the engine's target frame rate (read
// on every call, so a screen may change it) and returns the seconds the frame
// really took. A long stall counts as at most kMaxFrameSeconds, so that it
// does not fling every timer past its moment at once. Main thread only.
class RealTimeClock {
 public:
  static constexpr double kMaxFrameSeconds = 1.0 / 3.0;

  explicit RealTimeClock(const Engine& engine);
  double WaitForNextFrame();

 private:
  const Engine& engine_;
  std::chrono::steady_clock::time_point last_;
  std::chrono::steady_clock::time_point next_;
};

}  // namespace dp
