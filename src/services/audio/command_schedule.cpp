/*
 * Keeps commands that are not yet due in a sorted array, filled by insertion and emptied from the
 * front, and counts ring waits in atomic buckets that Waits copies out for PercentileNs.
 */
#include "services/audio/command_schedule.h"

#include <algorithm>
#include <cmath>

namespace dp {

std::int64_t CommandWaitStats::PercentileNs(double fraction) const {
  if (count == 0) return 0;
  // The rank of the wait to find: for 5 waits and 0.5 it is the 3rd shortest. If that falls in
  // bucket 2, the answer is the bucket's upper edge, 30,000 ns.
  const auto wanted = static_cast<std::int64_t>(std::ceil(fraction * static_cast<double>(count)));
  std::int64_t seen = 0;
  for (int i = 0; i < kBuckets; ++i) {
    seen += buckets[i];
    if (seen >= wanted) return i == kBuckets - 1 ? maxNs : std::int64_t{i + 1} * kBucketNs;
  }
  return maxNs;
}

void CommandSchedule::ScheduleOnAudioThread(const TimedCommand& timed) {
  // Requests arrive nearly in time order, so the insertion point is almost
  // always the end.
  int i = count_++;
  // The strict comparison leaves equal samples in call order. The caller checks
  // HasRoomOnAudioThread first, as nothing here does.
  for (; i > 0 && pending_[i - 1].sample > timed.sample; --i) pending_[i] = pending_[i - 1];
  pending_[i] = timed;
}

void CommandSchedule::DropFirstOnAudioThread(int count) {
  if (count <= 0) return;
  std::move(pending_.begin() + count, pending_.begin() + count_, pending_.begin());
  count_ -= count;
}

void CommandSchedule::RecordWaitOnAudioThread(std::int64_t waitNs) {
  waitNs = std::max<std::int64_t>(waitNs, 0);
  const auto bucket = std::min<std::int64_t>(waitNs / CommandWaitStats::kBucketNs, CommandWaitStats::kBuckets - 1);
  waitBuckets_[bucket].fetch_add(1, std::memory_order_relaxed);
  if (waitNs > waitMaxNs_.load(std::memory_order_relaxed)) waitMaxNs_.store(waitNs, std::memory_order_relaxed);
  // Raised last, with release, so a reader that acquires this count finds at least that many waits
  // in the buckets.
  waitCount_.fetch_add(1, std::memory_order_release);
}

CommandWaitStats CommandSchedule::Waits() const {
  CommandWaitStats stats;
  stats.count = waitCount_.load(std::memory_order_acquire);
  stats.maxNs = waitMaxNs_.load(std::memory_order_relaxed);
  for (int i = 0; i < CommandWaitStats::kBuckets; ++i)
    stats.buckets[i] = waitBuckets_[i].load(std::memory_order_relaxed);
  return stats;
}

}  // namespace dp
