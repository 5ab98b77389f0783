#include "services/engine/real_time_clock.h"

#include <algorithm>
#include <thread>

namespace dp {

RealTimeClock::RealTimeClock(const Engine& engine)
    : engine_(engine), last_(std::chrono::steady_clock::now()), next_(last_) {}

double RealTimeClock::WaitForNextFrame() {
  using namespace std::chrono;
  const auto period = duration_cast<steady_clock::duration>(duration<double>(1.0 / engine_.TargetFrameRate()));
  next_ += period;
  auto now = steady_clock::now();
  if (next_ > now) {
    std::this_thread::sleep_until(next_);
    now = steady_clock::now();
  } else {
    // Late: start the rhythm again from now rather than rushing to catch up.
    next_ = now;
  }
  const double seconds = duration<double>(now - last_).count();
  last_ = now;
  return std::clamp(seconds, 0.0, kMaxFrameSeconds);
}

}  // namespace dp
