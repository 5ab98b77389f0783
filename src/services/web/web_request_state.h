#pragma once

#include <atomic>

namespace dp {

// Shared by a WebRequest handle and its job on the worker.
struct WebRequestState {
  std::atomic<bool> cancelled{false};
  bool done = false;  // main thread only
};

}  // namespace dp
