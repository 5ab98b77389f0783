/*
 * Runs frames over two node trees, the replaceable screen and the persistent objects, and routes
 * screen loads, tasks, delayed calls and cross-thread messages into them. Step moves the clocks
 * before anything else runs, so that the frame number decides which loads are due and the scaled
 * clock which delayed calls are. Work asked for in between is parked in the load queue, the
 * destroy list or the main thread queue and picked up at its own stage of a frame. A single
 * pointer names the running engine, and nodes reach it through that pointer when they are
 * destroyed.
 */
#include "services/engine/engine.h"

#include <cstdlib>
#include <exception>

#include "services/engine/main_thread_queue.h"
#include "services/log/log.h"

namespace dp {
namespace {

// Set by the constructor and cleared at the end of the destructor, so code run by destroy hooks
// still finds the engine.
Engine* current = nullptr;

// The name of the persistent root; it never collides with a screen's name
// because FindLive only looks below the roots.
constexpr const char* kPersistentRootName = "Persistent";

}  // namespace

Engine::Engine(EngineOptions options)
    : options_(options), screen_(std::make_unique<Node>("")), persistent_(std::make_unique<Node>(kPersistentRootName)) {
  if (current) {
    Log::Error("A second engine was created while one runs");
    std::abort();
  }
  current = this;
  SetTargetFrameRate(options.targetFrameRate);
  for (Node* root : {screen_.get(), persistent_.get()}) {
    // A node without a parent takes its liveness from this flag, so it must be set before
    // ApplyLiveness.
    root->isWorldRoot_ = true;
    root->ApplyLiveness();
  }
}

Engine::~Engine() {
  loads_.clear();
  // The hooks run while both roots are still in place; then the nodes go.
  screen_->BeginDestroy();
  persistent_->BeginDestroy();
  screen_.reset();
  persistent_.reset();
  tasks_.StopAll();
  current = nullptr;
}

Engine& Engine::Current() {
  if (!current) {
    Log::Error("No engine runs; create an Engine before using nodes, tasks or delayed calls");
    std::abort();
  }
  return *current;
}

Engine* Engine::CurrentOrNull() { return current; }

void Engine::SetTargetFrameRate(int framesPerSecond) { targetFrameRate_ = framesPerSecond > 0 ? framesPerSecond : 60; }

void Engine::Step(double seconds) {
  if (isStepping_) {
    Log::Error("Engine::Step was called from inside a frame");
    return;
  }
  isStepping_ = true;
  unscaledDeltaNanos_ = detail::ToNanos(seconds);
  // A step of 0.02 s at time scale 0.5 moves the real clock by about 20,000,000 ns and the scaled
  // one by about 10,000,000 ns.
  deltaNanos_ = detail::ToNanos(seconds * timeScale_);
  auto& clock = tasks_.Clock();
  clock.frame += 1;
  clock.realNanos += unscaledDeltaNanos_;
  clock.scaledNanos += deltaNanos_;

  auto& queue = MainThreadQueue::Instance();
  if (options_.isHeadless) {
    queue.WaitForOpenWork();
  } else {
    queue.Drain();
  }
  ActivateDueScreens();
  RunUpdates();
  delayed_.RunDue(clock.scaledNanos);
  tasks_.ResumeDue();
  tasks_.ResumeEndOfFrame();
  DestroyMarked();
  isStepping_ = false;
}

std::vector<Node*> Engine::Roots() { return {screen_.get(), persistent_.get()}; }

void Engine::MakePersistent(Node& node) {
  if (&node == screen_.get() || &node == persistent_.get()) return;
  // SetParent needs an existing parent: a detached node is refused with an error in the log and
  // stays where it is.
  node.SetParent(*persistent_);
}

Node* Engine::FindLive(std::string_view name) {
  for (Node* root : {persistent_.get(), screen_.get()}) {
    // Depth first, in tree order, skipping whatever is not live.
    std::vector<Node*> stack{root};
    while (!stack.empty()) {
      Node* at = stack.back();
      stack.pop_back();
      if (at != root && at->Name() == name && at->IsLive()) return at;
      if (!at->IsLive()) continue;
      // Pushed last to first, so the first child is popped first: children A and B go on as B, A
      // and come off as A, B.
      for (std::size_t i = at->ChildCount(); i-- > 0;) stack.push_back(&at->Child(i));
    }
  }
  return nullptr;
}

void Engine::DestroyAtEndOfFrame(Node& node) { toDestroy_.emplace_back(node); }

void Engine::RegisterScreen(std::string name, ScreenBuilder builder) { screens_[std::move(name)] = std::move(builder); }

bool Engine::HasScreen(std::string_view name) const { return screens_.find(name) != screens_.end(); }

// Success means only that the load is queued; the builder runs in a later frame, and its failure
// shows up in the log alone.
Status Engine::LoadScreen(std::string_view name) {
  if (!HasScreen(name)) return Fail("No screen named \"" + std::string(name) + "\" is registered");
  auto load = std::make_shared<ScreenLoad>(std::string(name), true);
  load->askedInFrame_ = FrameCount();
  loads_.push_back(std::move(load));
  return {};
}

Result<std::shared_ptr<ScreenLoad>> Engine::LoadScreenInBackground(std::string_view name) {
  if (!HasScreen(name)) return Fail("No screen named \"" + std::string(name) + "\" is registered");
  auto load = std::make_shared<ScreenLoad>(std::string(name), false);
  load->askedInFrame_ = FrameCount();
  loads_.push_back(load);
  return load;
}

TaskHandle Engine::StartTask(Component& owner, Task task) {
  return tasks_.Start(owner, owner.Describe(), std::move(task));
}

TaskHandle Engine::StartTask(Node& owner, Task task) {
  return tasks_.Start(owner, "'" + owner.FullPath() + "'", std::move(task));
}

void Engine::Invoke(Component& target, std::string method, double seconds) {
  // Due on the scaled clock: asked at 2 s with a delay of 1.5 s, the call is due at 3.5 s, which
  // takes 3 real seconds at time scale 0.5.
  delayed_.Schedule(target, std::move(method), tasks_.Clock().scaledNanos + detail::ToNanos(seconds));
}

void Engine::SendMessage(std::string objectName, std::string methodName, std::string text) {
  MainThreadQueue::Instance().Post(
      [objectName = std::move(objectName), methodName = std::move(methodName), text = std::move(text)] {
        if (Engine* engine = CurrentOrNull()) {
          engine->DeliverMessage(objectName, methodName, text);
        } else {
          Log::Warning("Message " + methodName + " for '" + objectName + "' arrived with no engine running");
        }
      });
}

void Engine::ForgetOwner(Component& owner) {
  tasks_.StopOwnedBy(owner);
  delayed_.CancelAll(owner);
}

void Engine::ForgetOwner(Node& owner) { tasks_.StopOwnedBy(owner); }

void Engine::ActivateDueScreens() {
  // Loads are served in the order they were asked for; one held back holds
  // back those behind it.
  while (!loads_.empty()) {
    auto load = loads_.front();
    // A load asked for in frame 7 stops here during frame 7 and passes in frame 8, so a hook that
    // asks for a screen cannot loop within one frame.
    if (load->askedInFrame_ >= FrameCount()) return;
    load->progress_ = 0.9f;
    if (!load->allowActivation_) return;
    // Removed before the hooks of ReplaceScreen run, because they may append loads to this queue.
    loads_.pop_front();
    ReplaceScreen(load->screenName_);
    load->progress_ = 1;
    load->isDone_ = true;
  }
}

void Engine::ReplaceScreen(const std::string& name) {
  auto builder = screens_.find(name);
  if (builder == screens_.end()) return;
  // The new screen is built detached, so that no hook sees it half made.
  auto root = std::make_unique<Node>(name);
  try {
    builder->second(*root);
  } catch (const std::exception& error) {
    Log::Error("Screen \"" + name + "\" failed to build: " + error.what() + "; the current screen stays");
    return;
  } catch (...) {
    Log::Error("Screen \"" + name + "\" failed to build; the current screen stays");
    return;
  }
  screen_->BeginDestroy();
  screen_ = std::move(root);
  // Up to here the new tree was not live; the flag and one pass from the root wake it, after the
  // old screen's destroy hooks have run.
  screen_->isWorldRoot_ = true;
  screen_->ApplyLiveness();
}

void Engine::RunUpdates() {
  // Taken out while in use, in case an update steps into here again. The
  // list of live components is kept from frame to frame and walked for again
  // only once the tree changed what is live or in what order.
  std::vector<WeakHandle<Component>> live = std::move(updating_);
  std::vector<Node*> stack = std::move(walking_);
  const bool isKept = !live.empty() && updatingVersion_ == Node::TreeVersion();
  if (!isKept) live.clear();
  stack.clear();
  // Noted before any hook runs, so a tree change made by Start or Update differs from it and
  // forces a new walk next frame.
  updatingVersion_ = Node::TreeVersion();
  for (Node* root : {screen_.get(), persistent_.get()}) {
    if (isKept) break;
    stack.push_back(root);
    while (!stack.empty()) {
      Node* at = stack.back();
      stack.pop_back();
      if (!at->IsLive()) continue;
      for (std::size_t i = 0; i < at->ComponentCount(); ++i) {
        Component& component = at->ComponentAt(i);
        if (component.IsLive()) live.emplace_back(&component);
      }
      for (std::size_t i = at->ChildCount(); i-- > 0;) stack.push_back(&at->Child(i));
    }
  }
  for (const auto& handle : live) {
    Component* component = handle.Get();
    if (!component || !component->IsLive()) continue;
    if (!component->isStarted_) {
      component->isStarted_ = true;
      component->RunHook(&Component::Start, "Start");
      // Start may have destroyed this component or switched it off.
      if (!handle || !component->IsLive()) continue;
    }
    component->RunHook(&Component::Update, "Update");
  }
  updating_ = std::move(live);
  walking_ = std::move(stack);
}

void Engine::DestroyMarked() {
  // Nodes marked by destroy hooks land in the emptied list and wait for the end of the next frame.
  auto marked = std::exchange(toDestroy_, {});
  for (auto& handle : marked) {
    if (Node* node = handle.Get()) node->DestroyImmediate();
  }
}

void Engine::DeliverMessage(const std::string& objectName, const std::string& methodName, const std::string& text) {
  Node* target = FindLive(objectName);
  if (!target) {
    Log::Error("Message " + methodName + " for '" + objectName + "': no live object has that name");
    return;
  }
  if (!target->SendMessage(methodName, text)) {
    Log::Error("Message " + methodName + " for '" + objectName + "': no component there has that method");
  }
}

}  // namespace dp
