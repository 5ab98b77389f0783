#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "services/engine/task.h"
#include "services/engine/task_handle.h"
#include "services/engine/tracked.h"

namespace dp {

class Node;

// A behaviour or a piece of data attached to a node. Controllers derive from
// it and override the hooks they need; the engine calls them:
//   OnEnable / OnDisable  when the component becomes live or stops being live
//                         (live: enabled, its node active in the hierarchy and
//                         part of the running screen or of the persistent
//                         objects; a node being built or a template is not)
//   Start                 once, in the first frame's updates after it is live,
//                         just before its first Update
//   Update                once a frame while live
//   OnDestroy             once, when its node is destroyed, if it was ever live
// An exception from a hook is logged and the frame goes on.
//
// Named methods are what delayed calls (Invoke), messages (Engine::SendMessage)
// and animation events call; register them in the constructor. They are not
// copied with the component.
//
// Main thread only.
class Component : public Tracked {
 public:
  using Method = std::function<void(const std::string& text)>;

  Component() = default;
  // A copy (for a template instance) keeps only the enabled flag: it belongs to
  // no node, has not started and has no named methods.
  Component(const Component& other) : Tracked(other), isEnabled_(other.isEnabled_) {}
  Component& operator=(const Component&) = delete;
  virtual ~Component() = default;

  Node& GetNode() const { return *node_; }
  bool IsEnabled() const { return isEnabled_; }
  void SetEnabled(bool enabled);
  bool IsLive() const { return isLive_; }

  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void OnDestroy() {}
  // A copy for a template instance, not yet attached; nullptr when this kind
  // of component cannot be copied. UI components derive from
  // CloneableComponent, which supplies it.
  virtual std::unique_ptr<Component> Clone() const { return nullptr; }

  void RegisterMethod(std::string name, Method method);
  void RegisterMethod(std::string name, std::function<void()> method);
  bool HasMethod(std::string_view name) const;
  // Calls the named method; false when there is none. An exception from it is logged.
  bool CallMethod(std::string_view name, const std::string& text = {});

  // Tasks owned by this component (Engine::StartTask).
  TaskHandle StartTask(Task task);
  void StopAllTasks();
  // Calls the named method once, seconds of scaled time from now.
  void Invoke(std::string method, double seconds);
  void CancelInvoke(std::string_view method);
  void CancelAllInvokes();
  bool IsInvoking(std::string_view method) const;

  // "TypeName on 'Screen/path/to/node'", for log lines.
  std::string Describe() const;
  std::string TypeName() const;

 private:
  friend class Node;
  friend class Engine;
  void SetLive(bool live);
  void RunHook(void (Component::*hook)(), const char* hookName);

  Node* node_ = nullptr;
  bool isEnabled_ = true;
  bool isLive_ = false;
  bool hasBeenLive_ = false;
  bool isStarted_ = false;
  std::vector<std::pair<std::string, Method>> methods_;
};

}  // namespace dp
