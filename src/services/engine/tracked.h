#pragma once

#include <memory>

namespace dp {

// Base of everything a WeakHandle may point at: nodes and components. The
// token dies with the object, so a handle can tell that its target is gone
// even when the memory has since been reused. Main thread only.
class Tracked {
 public:
  std::weak_ptr<const void> LifeToken() const { return token_; }

 protected:
  Tracked() = default;
  // A copy is another object, with a life of its own.
  Tracked(const Tracked&) : Tracked() {}
  Tracked& operator=(const Tracked&) { return *this; }
  ~Tracked() = default;

 private:
  std::shared_ptr<const void> token_ = std::make_shared<char>();
};

}  // namespace dp
