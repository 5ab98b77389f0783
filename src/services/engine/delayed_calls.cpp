/*
 * Keeps pending calls in an unsorted list, from which RunDue picks by due time and then by order.
 * Cancel, CancelAll and IsScheduled match on key, the component's address, which is only compared
 * and never dereferenced. The weak target tells whether the component still exists.
 */
#include "services/engine/delayed_calls.h"

#include <algorithm>

#include "services/log/log.h"

namespace dp {

void DelayedCalls::Schedule(Component& target, std::string method, std::int64_t dueNanos) {
  calls_.push_back({WeakHandle<Component>(target), &target, std::move(method), dueNanos, nextOrder_++});
}

void DelayedCalls::Cancel(const Component& target, std::string_view method) {
  std::erase_if(calls_, [&](const Call& call) { return call.key == &target && call.method == method; });
}

void DelayedCalls::CancelAll(const Component& target) {
  std::erase_if(calls_, [&](const Call& call) { return call.key == &target; });
}

bool DelayedCalls::IsScheduled(const Component& target, std::string_view method) const {
  return std::any_of(calls_.begin(), calls_.end(), [&](const Call& call) {
    return call.key == &target && call.method == method && !call.target.IsGone();
  });
}

void DelayedCalls::RunDue(std::int64_t nowNanos) {
  // Calls scheduled during the round are numbered from here up and skipped, so a method that
  // reschedules itself with no delay cannot keep the loop going.
  const std::uint64_t roundStart = nextOrder_;
  // One call at a time, looked up again after each: a call may cancel or
  // schedule others.
  for (;;) {
    auto next = calls_.end();
    for (auto it = calls_.begin(); it != calls_.end(); ++it) {
      if (it->due > nowNanos || it->order >= roundStart) continue;
      // Calls due at 20, 10 and 10 with orders 0, 1 and 2 run in the order 1, 2, 0.
      if (next == calls_.end() || it->due < next->due || (it->due == next->due && it->order < next->order)) next = it;
    }
    if (next == calls_.end()) break;
    // Taken out before it runs, because CallMethod may change calls_ and invalidate next.
    Call call = std::move(*next);
    calls_.erase(next);
    Component* target = call.target.Get();
    if (!target) continue;
    if (!target->CallMethod(call.method)) {
      Log::Error("Delayed call " + call.method + ": " + target->Describe() + " has no such method");
    }
  }
  // Also drops calls not yet due whose component is gone.
  std::erase_if(calls_, [](const Call& call) { return call.target.IsGone(); });
}

}  // namespace dp
