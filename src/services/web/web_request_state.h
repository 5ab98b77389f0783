#pragma once

#include <atomic>
#include <cstdint>

namespace dp {

// Shared by a WebRequest handle and its job on the worker.
struct WebRequestState {
  std::atomic<bool> cancelled{false};
  // Bytes of the body so far and the length the server announced (0: none),
  // written by the worker as the bytes arrive, read by the main thread.
  std::atomic<std::uint64_t> received{0};
  std::atomic<std::uint64_t> expected{0};
  bool done = false;  // main thread only
};

}  // namespace dp
