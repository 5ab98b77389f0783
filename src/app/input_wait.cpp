#include "app/input_wait.h"
#include "app/sdl_backend.h"

#include <cstring>
#include <thread>

namespace dp {
namespace {

// How long an event announced by the watch may take to reach the queue.
constexpr auto kOnItsWay = std::chrono::microseconds(50);

}  // namespace

InputWait::InputWait() {
  const char* driver = SDL_GetCurrentVideoDriver();
  usesWatch_ = driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
  if (usesWatch_) SDL_AddEventWatch(&InputWait::OnEventQueued, this);
}

InputWait::~InputWait() {
  if (usesWatch_) SDL_DelEventWatch(&InputWait::OnEventQueued, this);
}

int InputWait::OnEventQueued(void* self, SDL_Event* event) {
  // Every poll queues a sentinel of its own; it is not input.
  if (event->type == SDL_POLLSENTINEL) return 0;
  auto* wait = static_cast<InputWait*>(self);
  {
    std::lock_guard lock(wait->mutex_);
    wait->isQueued_ = true;
  }
  wait->queued_.notify_one();
  return 0;
}

bool InputWait::Next(SDL_Event& event, Clock::time_point deadline) {
  if (SDL_PollEvent(&event)) return true;
  if (!usesWatch_) {
    for (;;) {
      const auto left = deadline - Clock::now();
      if (left <= Clock::duration::zero()) return false;
      const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(left).count();
      if (milliseconds < 1) {
        std::this_thread::sleep_for(left);
        return SDL_PollEvent(&event) != 0;
      }
      if (SDL_WaitEventTimeout(&event, static_cast<int>(milliseconds))) return true;
    }
  }
  bool wasQueued = false;
  {
    std::unique_lock lock(mutex_);
    queued_.wait_until(lock, deadline, [this] { return isQueued_; });
    wasQueued = isQueued_;
    isQueued_ = false;
  }
  if (SDL_PollEvent(&event)) return true;
  if (!wasQueued) return false;
  // The watch runs just before SDL queues the event, which is on its way (or
  // was taken already between pieces of drawing).
  const auto until = Clock::now() + kOnItsWay;
  while (Clock::now() < until) {
    std::this_thread::yield();
    if (SDL_PollEvent(&event)) return true;
  }
  return false;
}

}  // namespace dp
