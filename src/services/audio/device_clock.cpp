/*
 * Estimates the wall time of sample 0 from callback stamps, then uses it to turn times into
 * samples.
 */
#include "services/audio/device_clock.h"

#include <cmath>

namespace dp {

void DeviceClock::StampOnAudioThread(std::int64_t sample, std::int64_t ns) {
  const double measured = static_cast<double>(ns) - static_cast<double>(sample) * nsPerSample_;
  if (!isSet_ || std::abs(measured - originNs_) > static_cast<double>(kResetNs)) {
    originNs_ = measured;
    isSet_ = true;
  } else if (measured < originNs_) {
    originNs_ = measured;
  } else {
    // A stamp 3,200 ns late moves the origin by 100 ns, so one late callback barely shifts it.
    originNs_ += (measured - originNs_) / 32.0;
  }
}

std::int64_t DeviceClock::SampleAtOnAudioThread(std::int64_t ns) const {
  return std::llround((static_cast<double>(ns) - originNs_) * samplesPerNs_);
}

}  // namespace dp
