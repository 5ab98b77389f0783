#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "services/engine/task.h"
#include "services/engine/task_state.h"

namespace dp {

// Turns any operation that reports through a callback into something a task
// can co_await:
//
//   AwaitRequest<Result<Pack>> Fetched(std::string id) {
//     return AwaitRequest<Result<Pack>>([id](auto done) { Packs::Fetch(id, std::move(done)); });
//   }
//   Result<Pack> pack = co_await Fetched(id);
//
// Build it in a function like Fetched (WebGet, AudioClip::Loaded and
// KitArchive::UnpackReplacing are such), and await what the function returns:
// never write the lambda in the co_await expression itself, as g++ 12 destroys
// the captures of a lambda there twice, and give such a function no default
// argument of a class type (an overload instead), as that compiler destroys
// those twice too. Plain arguments and the returned awaiter are safe.
//
// start is called at once with done; the operation calls done(value) later, on
// the main thread (every services/ operation delivers there), or right away.
// The task resumes with that value in the next round of task resumptions, or
// goes straight on when done was called before start returned. If the task is
// stopped first, the late answer is dropped; a second call of done is ignored.
//
// Main thread only.
template <class T>
class AwaitRequest {
 public:
  using Done = std::function<void(T)>;
  using Start = std::function<void(Done)>;

  explicit AwaitRequest(Start start) : start_(std::move(start)), slot_(std::make_shared<Slot>()) {}

  bool await_ready() const noexcept { return false; }
  bool await_suspend(Task::Handle task) {
    detail::TaskState& state = *task.promise().state;
    slot_->waiter = state.weak_from_this();
    state.Suspend(task, detail::TaskWait::Request);
    try {
      start_([slot = slot_](T value) { slot->Deliver(std::move(value)); });
    } catch (...) {
      state.wait = detail::TaskWait::None;
      throw;
    }
    if (!slot_->value) return true;
    state.wait = detail::TaskWait::None;
    return false;
  }
  T await_resume() { return std::move(*slot_->value); }

 private:
  struct Slot {
    std::optional<T> value;
    std::weak_ptr<detail::TaskState> waiter;
    void Deliver(T answer) {
      if (value) return;
      value.emplace(std::move(answer));
      if (auto state = waiter.lock()) state->OnRequestDone();
    }
  };

  Start start_;
  std::shared_ptr<Slot> slot_;
};

}  // namespace dp
