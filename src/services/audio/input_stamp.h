#pragma once

#include <cstdint>
#include <optional>

namespace dp {

class Mixer;

// The arrival time of the input being handled right now. An input that was
// read on a thread of its own (a MIDI note) is handled on the main thread a
// little later; while it is, every sound it starts is stamped with the time it
// arrived instead of the time it is handled, so it sounds at its arrival plus
// the mixer's fixed delay however late the main thread got to it.
//
// Each thread has its own stamp (the main thread is the one that sets it).
class InputStamp {
 public:
  // Sets the stamp for as long as it lives; scopes nest.
  class Scope {
   public:
    explicit Scope(std::int64_t arrivalNs);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    std::optional<std::int64_t> previous_;
  };

  static std::optional<std::int64_t> Current();
  // The time a request made now is stamped with: the input's arrival while
  // one is handled, the mixer's clock otherwise.
  static std::int64_t RequestNs(const Mixer& mixer);
};

}  // namespace dp
