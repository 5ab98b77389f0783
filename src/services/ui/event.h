#pragma once

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "services/log/log.h"

namespace dp {

// The listeners of one UI event: a click, a new value, the end of an edit.
// Listeners are wiring made by code, not layout: the copy of an Event (in a
// cloned template) starts with none. Listeners added or removed while the
// event runs take effect from its next run; a listener that throws is logged
// and the others still run. Main thread only.
template <class... Args>
class Event {
 public:
  using Listener = std::function<void(Args...)>;
  using ListenerId = int;

  Event() = default;
  Event(const Event&) {}
  Event& operator=(const Event&) = delete;

  ListenerId AddListener(Listener listener) {
    entries_.push_back({nextId_, std::make_shared<Listener>(std::move(listener))});
    return nextId_++;
  }
  void RemoveListener(ListenerId id) {
    std::erase_if(entries_, [id](const Entry& entry) { return entry.id == id; });
  }
  void RemoveAllListeners() { entries_.clear(); }
  std::size_t ListenerCount() const { return entries_.size(); }

  void Invoke(Args... args) const {
    const auto snapshot = entries_;
    for (const auto& entry : snapshot) {
      try {
        (*entry.listener)(args...);
      } catch (const std::exception& error) {
        Log::Error(std::string("A UI listener failed: ") + error.what());
      } catch (...) {
        Log::Error("A UI listener failed with an unknown exception");
      }
    }
  }

 private:
  struct Entry {
    ListenerId id;
    std::shared_ptr<Listener> listener;
  };
  std::vector<Entry> entries_;
  ListenerId nextId_ = 1;
};

}  // namespace dp
