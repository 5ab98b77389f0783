#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <new>
#include <type_traits>

namespace dp {

// A bounded lock-free queue between exactly one producer thread and exactly one
// consumer thread; which thread is which is fixed by the owner. Neither side
// blocks or allocates, so the audio thread may be either end. Capacity must be a
// power of two; one slot stays empty to tell full from empty.
template <class T, std::size_t Capacity>
class SpscRing {
  static_assert((Capacity & (Capacity - 1)) == 0 && Capacity >= 2, "capacity must be a power of two");
  static_assert(std::is_trivially_copyable_v<T>, "ring items are copied byte for byte");

 public:
  // Producer thread only. False when the ring is full (the item is not queued).
  bool Push(const T& item) {
    const std::size_t head = head_.load(std::memory_order_relaxed);
    const std::size_t next = (head + 1) & kMask;
    if (next == tail_.load(std::memory_order_acquire)) return false;
    items_[head] = item;
    head_.store(next, std::memory_order_release);
    return true;
  }

  // Consumer thread only. False when the ring is empty.
  bool Pop(T& item) {
    const std::size_t tail = tail_.load(std::memory_order_relaxed);
    if (tail == head_.load(std::memory_order_acquire)) return false;
    item = items_[tail];
    tail_.store((tail + 1) & kMask, std::memory_order_release);
    return true;
  }

  // Producer thread only: queues as many of items as fit; returns how many.
  std::size_t PushSome(const T* items, std::size_t count) {
    const std::size_t head = head_.load(std::memory_order_relaxed);
    const std::size_t tail = tail_.load(std::memory_order_acquire);
    const std::size_t room = (tail - head - 1) & kMask;
    const std::size_t n = count < room ? count : room;
    for (std::size_t i = 0; i < n; ++i) items_[(head + i) & kMask] = items[i];
    head_.store((head + n) & kMask, std::memory_order_release);
    return n;
  }

  // Consumer thread only: takes up to count items; returns how many.
  std::size_t PopSome(T* items, std::size_t count) {
    const std::size_t tail = tail_.load(std::memory_order_relaxed);
    const std::size_t head = head_.load(std::memory_order_acquire);
    const std::size_t ready = (head - tail) & kMask;
    const std::size_t n = count < ready ? count : ready;
    for (std::size_t i = 0; i < n; ++i) items[i] = items_[(tail + i) & kMask];
    tail_.store((tail + n) & kMask, std::memory_order_release);
    return n;
  }

  // Either side; a snapshot that may be stale by the time it is read.
  bool Empty() const { return head_.load(std::memory_order_acquire) == tail_.load(std::memory_order_acquire); }
  static constexpr std::size_t Size() { return Capacity - 1; }

 private:
  static constexpr std::size_t kMask = Capacity - 1;
  // Producer and consumer indices on separate cache lines so the two threads do
  // not invalidate each other's line on every item.
  alignas(64) std::atomic<std::size_t> head_{0};
  alignas(64) std::atomic<std::size_t> tail_{0};
  alignas(64) std::array<T, Capacity> items_{};
};

}  // namespace dp
