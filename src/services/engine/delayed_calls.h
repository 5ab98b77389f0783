#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "services/engine/component.h"
#include "services/engine/weak_handle.h"

namespace dp {

// Named methods of components to be called once at a moment of scaled time
// ("call jedawaktu in half a second"). The engine owns one and runs the due
// calls once a frame. Main thread only.
class DelayedCalls {
 public:
  void Schedule(Component& target, std::string method, std::int64_t dueNanos);
  void Cancel(const Component& target, std::string_view method);
  void CancelAll(const Component& target);
  bool IsScheduled(const Component& target, std::string_view method) const;
  // Calls every call due by nowNanos, earliest first (the order of scheduling
  // among equals). Calls scheduled meanwhile wait for the next frame.
  void RunDue(std::int64_t nowNanos);

 private:
  struct Call {
    WeakHandle<Component> target;
    const Component* key = nullptr;
    std::string method;
    std::int64_t due = 0;
    std::uint64_t order = 0;
  };
  std::vector<Call> calls_;
  std::uint64_t nextOrder_ = 0;
};

}  // namespace dp
