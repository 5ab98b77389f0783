#include "services/audio/paced_device.h"

#include <chrono>

#include "services/audio/mixer.h"

namespace dp {
namespace {

std::atomic<PacedDevice::Observer> observer{nullptr};

std::int64_t MonotonicNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

void PacedDevice::SetObserver(Observer function) { observer.store(function); }

PacedDevice::PacedDevice(Mixer& mixer) : mixer_(mixer), buffer_(static_cast<std::size_t>(mixer.bufferFrames()) * 2) {}

PacedDevice::~PacedDevice() { Stop(); }

void PacedDevice::Start() {
  if (isRunning_.exchange(true)) return;
  mixer_.SetClock(MonotonicNs);
  origin_ = std::chrono::steady_clock::now();
  originNs_ = std::chrono::duration_cast<std::chrono::nanoseconds>(origin_.time_since_epoch()).count();
  thread_ = std::thread([this] { RunOnAudioThread(); });
}

void PacedDevice::Stop() {
  if (!isRunning_.exchange(false)) return;
  if (thread_.joinable()) thread_.join();
}

void PacedDevice::RunOnAudioThread() {
  const int frames = mixer_.bufferFrames();
  const auto dueAt = [this, frames](std::int64_t buffer) {
    return origin_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                         std::chrono::duration<double>(static_cast<double>(buffer) * frames / mixer_.sampleRate()));
  };
  std::int64_t buffers = 0;
  while (isRunning_.load(std::memory_order_acquire)) {
    // Periods are counted from the start, so the sample clock keeps pace with
    // the monotonic one however late a wake-up is.
    const auto due = dueAt(buffers);
    std::this_thread::sleep_until(due);
    const std::int64_t blockStart = mixer_.RenderedFrames();
    const std::int64_t began = MonotonicNs();
    // Stamped with the moment its first sample is due, as a card's own clock
    // would say, not with the wake-up, which is late by the scheduler's whim.
    const std::int64_t dueNs = std::chrono::duration_cast<std::chrono::nanoseconds>(due.time_since_epoch()).count();
    mixer_.RenderOnAudioThread(buffer_.data(), frames, dueNs);
    if (Observer function = observer.load(std::memory_order_relaxed)) function(blockStart, dueNs, began);
    ++buffers;
  }
}

}  // namespace dp
