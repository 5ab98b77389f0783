#pragma once

#include <cstdint>

namespace dp {

// Which wall-clock time belongs to which output sample. Every callback stamps
// the clock with the sample it starts at and the time it began; requests stamped
// with a time are then placed at the sample that was being heard at that time.
//
// Callbacks run late, never early, so the estimate follows the earliest stamps
// at once and drifts up only slowly (a device whose crystal runs slow). A jump of
// more than kResetNs (a stall, a device restart) starts over.
//
// Audio thread only (or whichever thread renders in pull mode).
class DeviceClock {
 public:
  static constexpr std::int64_t kResetNs = 50'000'000;

  explicit DeviceClock(int sampleRate) : nsPerSample_(1e9 / sampleRate), samplesPerNs_(sampleRate / 1e9) {}

  void StampOnAudioThread(std::int64_t sample, std::int64_t ns);
  // The output sample heard at time ns, rounded to the nearest one.
  std::int64_t SampleAtOnAudioThread(std::int64_t ns) const;
  bool IsSet() const { return isSet_; }
  // The wall time of output sample 0.
  double OriginNs() const { return originNs_; }

 private:
  double nsPerSample_;
  double samplesPerNs_;
  double originNs_ = 0.0;  // the wall time of output sample 0
  bool isSet_ = false;
};

}  // namespace dp
