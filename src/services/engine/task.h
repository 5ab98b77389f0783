#pragma once

#include <coroutine>
#include <exception>
#include <utility>

namespace dp {

namespace detail {
class TaskState;
}

// A resumable task: a coroutine that waits for seconds, frames, the end of the
// frame or a request (task_waits.h, await_request.h). A task is started on an
// owner with Engine::StartTask or Component::StartTask; it runs at once up to
// its first wait and is stopped, never to resume, when its owner is destroyed.
//
//   Task Board::BuildPads() {
//     co_await EndOfFrame();
//     ...
//   }
//   StartTask(BuildPads());
//
// A task may co_await another Task, which then runs inside it, on its owner,
// and is stopped with it; an exception thrown by the inner task comes out of
// the co_await. An exception that leaves the outer task is logged and ends
// that task only.
//
// Use member functions or free functions as tasks, never a lambda with
// captures: the lambda object dies before the coroutine resumes.
//
// Main thread only.
class [[nodiscard]] Task {
 public:
  class promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  class promise_type {
   public:
    struct FinalAwaiter {
      bool await_ready() const noexcept { return false; }
      std::coroutine_handle<> await_suspend(Handle finished) const noexcept {
        auto next = finished.promise().continuation;
        return next ? next : std::noop_coroutine();
      }
      void await_resume() const noexcept {}
    };

    Task get_return_object() noexcept { return Task(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() const noexcept { return {}; }
    FinalAwaiter final_suspend() const noexcept { return {}; }
    void return_void() const noexcept {}
    void unhandled_exception() noexcept { exception = std::current_exception(); }

    // The scheduler's record of the outermost task; inner tasks share it.
    detail::TaskState* state = nullptr;
    std::coroutine_handle<> continuation;
    std::exception_ptr exception;
  };

  Task() = default;
  Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() {
    if (handle_) handle_.destroy();
  }

  // Awaiting an inner task from inside a task.
  bool await_ready() const noexcept { return !handle_ || handle_.done(); }
  std::coroutine_handle<> await_suspend(Handle outer) noexcept {
    handle_.promise().state = outer.promise().state;
    handle_.promise().continuation = outer;
    return handle_;
  }
  void await_resume() const {
    if (handle_ && handle_.promise().exception) std::rethrow_exception(handle_.promise().exception);
  }

 private:
  friend class TaskScheduler;
  explicit Task(Handle handle) : handle_(handle) {}
  Handle handle_;
};

}  // namespace dp
