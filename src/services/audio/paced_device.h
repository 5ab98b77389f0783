#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace dp {

class Mixer;

// A stand-in for a sound card where there is none worth the name: SDL's dummy
// driver sleeps whole milliseconds and runs faster than real time, so neither
// its callbacks nor its sample count are a clock. This renders the mixer on a
// thread of its own instead, one buffer a period on the monotonic clock, and
// stamps each buffer with the time it began, as a card's callback would: sounds
// start and end in real time and a capture holds what a card would have played.
// Each buffer is stamped with the moment its first sample is due.
//
// Threads: constructed, started and destroyed on the main thread; its own thread
// is the mixer's audio thread while it runs.
class PacedDevice {
 public:
  explicit PacedDevice(Mixer& mixer);
  ~PacedDevice();
  PacedDevice(const PacedDevice&) = delete;
  PacedDevice& operator=(const PacedDevice&) = delete;

  // Sets the mixer's clock to the monotonic one and starts rendering.
  void Start();
  void Stop();
  // When output sample 0 was due, on the monotonic clock; set by Start.
  std::int64_t OriginNs() const { return originNs_; }

  // Measurement: called on the device thread after each buffer with the sample
  // it began at, the moment that sample was due and the moment its rendering
  // began. Set before Start; null: none.
  using Observer = void (*)(std::int64_t blockStart, std::int64_t dueNs, std::int64_t beganNs);
  static void SetObserver(Observer observer);

 private:
  void RunOnAudioThread();

  Mixer& mixer_;
  std::vector<float> buffer_;
  std::atomic<bool> isRunning_{false};
  std::chrono::steady_clock::time_point origin_;
  std::int64_t originNs_ = 0;
  std::thread thread_;
};

}  // namespace dp
