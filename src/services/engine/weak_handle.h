#pragma once

#include <concepts>
#include <memory>

namespace dp {

// A link to a node or component that someone else owns. It never keeps its
// target alive and tells when the target is gone, so code that resumes later
// (a task, a callback from a worker) checks Get() before touching anything.
// Main thread only.
template <class T>
class WeakHandle {
 public:
  WeakHandle() = default;
  WeakHandle(T* target) : target_(target) {
    if (target) token_ = target->LifeToken();
  }
  WeakHandle(T& target) : WeakHandle(&target) {}
  // A link through an interface the target implements: the life token comes
  // from the target itself, since an interface is no Tracked of its own.
  template <class U>
  requires(!std::same_as<U, T> && std::convertible_to<U*, T*>) WeakHandle(U* target) : target_(target) {
    if (target) token_ = target->LifeToken();
  }
  template <class U>
  requires(!std::same_as<U, T> && std::convertible_to<U*, T*>) WeakHandle(U& target) : WeakHandle(&target) {}
  template <class U>
  requires std::convertible_to<U*, T*> WeakHandle(const WeakHandle<U>& other)
      : target_(other.target_), token_(other.token_) {}

  // The target, or nullptr once it has been destroyed.
  T* Get() const { return token_.expired() ? nullptr : target_; }
  T* operator->() const { return Get(); }
  explicit operator bool() const { return !token_.expired(); }
  bool IsGone() const { return token_.expired(); }
  void Reset() {
    target_ = nullptr;
    token_.reset();
  }

 private:
  template <class U>
  friend class WeakHandle;
  T* target_ = nullptr;
  std::weak_ptr<const void> token_;
};

}  // namespace dp
