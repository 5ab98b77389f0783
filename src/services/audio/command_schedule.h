#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "services/audio/mixer_command.h"

namespace dp {

// How long commands waited in the ring before the audio thread saw them.
struct CommandWaitStats {
  static constexpr int kBucketNs = 10'000;
  static constexpr int kBuckets = 1000;  // up to 10 ms; the last bucket holds everything above
  std::int64_t count = 0;
  std::int64_t maxNs = 0;
  std::int64_t PercentileNs(double fraction) const;
  std::array<std::uint32_t, kBuckets> buckets{};
};

// A command waiting on the audio thread for the sample it acts at.
struct TimedCommand {
  MixerCommand command;
  std::int64_t sample = 0;
  std::uint64_t order = 0;
  int victim = -1;  // a steal: the voice slot that gives way, if it still holds victimOrder
  std::uint64_t victimOrder = 0;
};

// The timed commands not yet due, sorted by sample and then by order, so
// commands of equal time keep the order they were sent in; and how long
// commands waited in their rings.
//
// Threads: the OnAudioThread methods on the thread that renders; Waits on any
// thread.
class CommandSchedule {
 public:
  // Held here until their sample; more wait in the rings.
  static constexpr int kCapacity = 1024;

  int CountOnAudioThread() const { return count_; }
  bool HasRoomOnAudioThread() const { return count_ < kCapacity; }
  const TimedCommand& AtOnAudioThread(int index) const { return pending_[index]; }
  void ScheduleOnAudioThread(const TimedCommand& timed);
  // Forgets the first count commands (those just applied).
  void DropFirstOnAudioThread(int count);

  void RecordWaitOnAudioThread(std::int64_t waitNs);
  CommandWaitStats Waits() const;

 private:
  std::array<TimedCommand, kCapacity> pending_{};
  int count_ = 0;

  std::array<std::atomic<std::uint32_t>, CommandWaitStats::kBuckets> waitBuckets_{};
  std::atomic<std::int64_t> waitCount_{0};
  std::atomic<std::int64_t> waitMaxNs_{0};
};

}  // namespace dp
