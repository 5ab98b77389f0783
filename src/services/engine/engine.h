#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "services/engine/component.h"
#include "services/engine/delayed_calls.h"
#include "services/engine/node.h"
#include "services/engine/screen_load.h"
#include "services/engine/task.h"
#include "services/engine/task_handle.h"
#include "services/engine/task_scheduler.h"
#include "services/engine/weak_handle.h"
#include "services/result.h"

namespace dp {

struct EngineOptions {
  // Headless runs wait at the start of every frame for all work started
  // earlier (MainThreadQueue::WaitForOpenWork), so a run is repeatable.
  bool isHeadless = false;
  int targetFrameRate = 60;
};

// The frame loop, the clocks, the two roots of the node tree (the current
// screen and the persistent objects), screens, tasks, delayed calls and
// messages to named objects.
//
// Step(dt) is one frame of dt seconds:
//   1. worker results: MainThreadQueue::Drain (headless: WaitForOpenWork)
//   2. a screen load that is due replaces the current screen
//   3. Start (first time) and Update of every live component, in tree order:
//      the screen first, then the persistent objects
//   4. delayed calls that are due
//   5. tasks whose wait is over (time, next frame, answered request)
//   6. tasks waiting for the end of the frame
//   7. nodes marked with Destroy() are destroyed
// Step is the deterministic clock of tests and headless runs; RealTimeClock
// paces the same Step on the wall clock for the window.
//
// There is one engine at a time (Engine::Current()). Main thread only, except
// SendMessage.
class Engine {
 public:
  using ScreenBuilder = std::function<void(Node& root)>;

  explicit Engine(EngineOptions options = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The running engine; a call without one is a programming error and aborts.
  static Engine& Current();
  static Engine* CurrentOrNull();

  void Step(double seconds);

  // --- clocks (seconds; "scaled" follows the time scale, "real" does not)
  double DeltaTime() const { return static_cast<double>(deltaNanos_) / 1e9; }
  double UnscaledDeltaTime() const { return static_cast<double>(unscaledDeltaNanos_) / 1e9; }
  double Time() const { return static_cast<double>(tasks_.Clock().scaledNanos) / 1e9; }
  double RealTime() const { return static_cast<double>(tasks_.Clock().realNanos) / 1e9; }
  double TimeScale() const { return timeScale_; }
  void SetTimeScale(double scale) { timeScale_ = scale > 0 ? scale : 0; }
  // Frames stepped so far; during a frame, that frame's number (the first is 1).
  std::uint64_t FrameCount() const { return tasks_.Clock().frame; }
  int TargetFrameRate() const { return targetFrameRate_; }
  void SetTargetFrameRate(int framesPerSecond);
  bool IsHeadless() const { return options_.isHeadless; }

  // --- the tree
  Node& Screen() { return *screen_; }
  Node& Persistent() { return *persistent_; }
  // Both roots in drawing order: the screen, then the persistent objects over it.
  std::vector<Node*> Roots();
  // Moves node out of the screen, so that it survives screen changes.
  void MakePersistent(Node& node);
  // The first live node with that name: persistent objects first, then the screen.
  Node* FindLive(std::string_view name);
  void DestroyAtEndOfFrame(Node& node);

  // --- screens
  void RegisterScreen(std::string name, ScreenBuilder builder);
  bool HasScreen(std::string_view name) const;
  const std::string& ScreenName() const { return screen_->Name(); }
  // The screen replaces the current one at the start of the next frame; the
  // persistent objects stay.
  Status LoadScreen(std::string_view name);
  // Loads the screen with its activation held back until the returned
  // operation allows it (ScreenLoad).
  Result<std::shared_ptr<ScreenLoad>> LoadScreenInBackground(std::string_view name);

  // --- tasks and delayed calls
  TaskHandle StartTask(Component& owner, Task task);
  TaskHandle StartTask(Node& owner, Task task);
  void StopAllTasks(const Tracked& owner) { tasks_.StopOwnedBy(owner); }
  std::size_t RunningTaskCount() const { return tasks_.RunningCount(); }
  void Invoke(Component& target, std::string method, double seconds);
  void CancelInvoke(const Component& target, std::string_view method) { delayed_.Cancel(target, method); }
  void CancelAllInvokes(const Component& target) { delayed_.CancelAll(target); }
  bool IsInvoking(const Component& target, std::string_view method) const {
    return delayed_.IsScheduled(target, method);
  }

  // Any thread: calls the method registered under methodName on the live node
  // named objectName, with text, on the main thread in the next frame's first
  // step. A message nobody takes is logged as an error.
  static void SendMessage(std::string objectName, std::string methodName, std::string text);

 private:
  friend class Node;
  void ForgetOwner(Component& owner);
  void ForgetOwner(Node& owner);
  void ActivateDueScreens();
  void ReplaceScreen(const std::string& name);
  void RunUpdates();
  void DestroyMarked();
  void DeliverMessage(const std::string& objectName, const std::string& methodName, const std::string& text);

  EngineOptions options_;
  int targetFrameRate_ = 60;
  double timeScale_ = 1;
  std::int64_t deltaNanos_ = 0;
  std::int64_t unscaledDeltaNanos_ = 0;
  bool isStepping_ = false;

  TaskScheduler tasks_;
  DelayedCalls delayed_;
  std::unique_ptr<Node> screen_;
  std::unique_ptr<Node> persistent_;
  std::map<std::string, ScreenBuilder, std::less<>> screens_;
  std::deque<std::shared_ptr<ScreenLoad>> loads_;
  std::vector<WeakHandle<Node>> toDestroy_;
  // Reused by RunUpdates from frame to frame, so a frame allocates nothing.
  std::vector<WeakHandle<Component>> updating_;
  std::uint64_t updatingVersion_ = 0;
  std::vector<Node*> walking_;
};

}  // namespace dp
