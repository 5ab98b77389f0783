#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

#include "services/audio/mixer_stream.h"

namespace dp {

// The media player's road to the master bus: a lock-free ring of interleaved
// stereo frames at the mixer's rate, filled by the player's decoding thread
// and mixed by the audio thread at the music volume.
//
// Threads: Push, Flush and the counters' producer side belong to the decoding
// thread (or the main thread while no decoder runs); MixOnAudioThread to the
// audio thread. SetPaused and the readers of the counters may be called from
// any thread. Nothing here locks or allocates after construction.
class MusicRing : public MixerStream {
 public:
  // Frames held at most; about 2.7 s at 48 kHz.
  static constexpr std::int64_t kCapacityFrames = std::int64_t{1} << 17;
  static constexpr std::chrono::seconds kMaxWait{10};

  MusicRing() : samples_(std::make_unique<float[]>(kCapacityFrames * 2)) {}

  // Producer: queues as many frames as fit; returns how many.
  std::int64_t Push(const float* stereo, std::int64_t frames) {
    const std::int64_t written = written_.load(std::memory_order_relaxed);
    const std::int64_t read = read_.load(std::memory_order_acquire);
    const std::int64_t n = std::min(frames, kCapacityFrames - (written - read));
    for (std::int64_t i = 0; i < n; ++i) {
      const std::int64_t at = ((written + i) & (kCapacityFrames - 1)) * 2;
      samples_[at] = stereo[2 * i];
      samples_[at + 1] = stereo[2 * i + 1];
    }
    written_.store(written + n, std::memory_order_release);
    return n;
  }

  // Producer: everything queued so far is dropped by the audio thread before
  // it mixes again; frames pushed later play as usual.
  void Flush() { discardUntil_.store(written_.load(std::memory_order_relaxed), std::memory_order_release); }

  // Frames queued and not yet mixed (or dropped).
  std::int64_t Queued() const {
    return written_.load(std::memory_order_acquire) - read_.load(std::memory_order_acquire);
  }
  std::int64_t Room() const { return kCapacityFrames - Queued(); }
  // Frames the next block will mix: what is queued past a flush.
  std::int64_t Ready() const {
    const std::int64_t read =
        std::max(read_.load(std::memory_order_acquire), discardUntil_.load(std::memory_order_acquire));
    return written_.load(std::memory_order_acquire) - read;
  }
  // Frames the audio thread has mixed since the ring was made.
  std::int64_t Played() const { return played_.load(std::memory_order_acquire); }
  // Blocks where the ring ran dry while music was due and more was coming.
  std::int64_t Underruns() const { return underruns_.load(std::memory_order_relaxed); }

  // A paused ring keeps its frames and adds nothing.
  void SetPaused(bool paused) { paused_.store(paused, std::memory_order_release); }
  // Whether the audio thread should expect frames (counts underruns).
  void SetActive(bool active) { active_.store(active, std::memory_order_release); }
  // Whether a producer is at work that will push more: a pulled mixer waits
  // for its frames while one is (WaitForFrames).
  void SetFeeding(bool feeding) { feeding_.store(feeding, std::memory_order_release); }

  // A song decoded as fast as a pulled mixer plays would go dry whenever the
  // decoding thread lost the CPU; waiting here makes the song's sound in a
  // pulled run the same on a busy machine as on an idle one. Gives up (the
  // block then plays short, as a card would) after kMaxWait.
  void WaitForFrames(int frames) override {
    // The pulling thread is the consumer: it drops flushed frames now, or a
    // new song's decoder would wait for room they hold while this waits for it.
    const std::int64_t discard = discardUntil_.load(std::memory_order_acquire);
    if (read_.load(std::memory_order_relaxed) < discard) read_.store(discard, std::memory_order_release);
    const auto giveUp = std::chrono::steady_clock::now() + kMaxWait;
    while (feeding_.load(std::memory_order_acquire) && !paused_.load(std::memory_order_acquire) && Ready() < frames &&
           std::chrono::steady_clock::now() < giveUp)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
  }

  void MixOnAudioThread(float* out, int frames, float gainFrom, float gainTo) override {
    std::int64_t read = read_.load(std::memory_order_relaxed);
    const std::int64_t discard = discardUntil_.load(std::memory_order_acquire);
    if (read < discard) read = discard;
    if (paused_.load(std::memory_order_acquire)) {
      read_.store(read, std::memory_order_release);
      isSounding_ = false;
      return;
    }
    const std::int64_t available = written_.load(std::memory_order_acquire) - read;
    const std::int64_t n = std::min<std::int64_t>(frames, available);
    // The ramp smooths a change of volume under sound that is heard; music
    // that starts (a new song, a resume, the end of a dry spell) starts at
    // the volume of now, not at one that was set while nothing sounded.
    if (!isSounding_) gainFrom = gainTo;
    isSounding_ = n == frames;
    const float step = frames > 1 ? (gainTo - gainFrom) / static_cast<float>(frames - 1) : 0.0f;
    for (std::int64_t i = 0; i < n; ++i) {
      const std::int64_t at = ((read + i) & (kCapacityFrames - 1)) * 2;
      const float gain = gainFrom + step * static_cast<float>(i);
      out[2 * i] += samples_[at] * gain;
      out[2 * i + 1] += samples_[at + 1] * gain;
    }
    // Past the song's last frame the ring empties as it should.
    if (n < frames && active_.load(std::memory_order_acquire) && feeding_.load(std::memory_order_acquire))
      underruns_.fetch_add(1, std::memory_order_relaxed);
    read_.store(read + n, std::memory_order_release);
    played_.fetch_add(n, std::memory_order_release);
  }

 private:
  std::unique_ptr<float[]> samples_;
  alignas(64) std::atomic<std::int64_t> written_{0};
  alignas(64) std::atomic<std::int64_t> read_{0};
  std::atomic<std::int64_t> discardUntil_{0};
  std::atomic<std::int64_t> played_{0};
  std::atomic<std::int64_t> underruns_{0};
  std::atomic<bool> paused_{false};
  std::atomic<bool> active_{false};
  std::atomic<bool> feeding_{false};
  bool isSounding_ = false;  // audio thread: the last block was mixed whole
};

}  // namespace dp
