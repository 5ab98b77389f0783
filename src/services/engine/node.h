#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "services/engine/component.h"
#include "services/engine/tracked.h"

namespace dp {

// One element of the tree that makes up a screen: a name, a parent, the
// children it owns, its components and whether it is active.
//
// A node is live when it is active in the hierarchy and hangs under one of the
// engine's roots (the screen or the persistent objects); only live components
// get their hooks. Children are drawn after their parent and later siblings
// over earlier ones.
//
// Destroy() marks a node for the end of the frame; DestroyImmediate() removes
// it now. Either way its components get OnDisable/OnDestroy while the whole
// subtree is still intact, and every task or delayed call they own is stopped.
// A node must not destroy itself immediately from its own component's code and
// then go on using that component; Destroy() is the safe form there.
//
// Main thread only.
class Node : public Tracked {
 public:
  explicit Node(std::string name);
  ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  // --- tree
  Node* Parent() const { return parent_; }
  std::size_t ChildCount() const { return children_.size(); }
  Node& Child(std::size_t index) const { return *children_.at(index); }
  // A copy of the list, so that the loop body may add or destroy children.
  std::vector<Node*> Children() const;
  Node& AddChild(std::unique_ptr<Node> child);
  Node& AddChild(std::string name);
  // Takes this node out of its parent; the caller owns it now.
  std::unique_ptr<Node> Detach();
  // Moves this node to the end of newParent's children.
  void SetParent(Node& newParent);
  std::size_t SiblingIndex() const;
  void SetSiblingIndex(std::size_t index);
  void DestroyChildrenImmediate();

  // --- lookup
  // The first direct child with that name.
  Node* FindChild(std::string_view name) const;
  // A '/'-separated path of child names below this node ("Loop/btnLoopOff");
  // the empty path is this node.
  Node* Find(std::string_view path) const;
  // The first node of that name below this one, depth first, in tree order.
  Node* FindDescendant(std::string_view name) const;
  bool IsDescendantOf(const Node& ancestor) const;
  // The path from ancestor down to this node, without the ancestor's name;
  // ancestor.Find(PathFrom(ancestor)) finds this node.
  std::string PathFrom(const Node& ancestor) const;
  // Every name from the topmost ancestor down, for log lines.
  std::string FullPath() const;

  // --- activity
  bool IsActiveSelf() const { return isActiveSelf_; }
  bool IsActiveInHierarchy() const;
  void SetActive(bool active);
  bool IsLive() const { return isLive_; }

  // --- components
  template <class T, class... Args>
  T& Add(Args&&... args) {
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T& added = *component;
    AddComponent(std::move(component));
    return added;
  }
  Component& AddComponent(std::unique_ptr<Component> component);
  // The first component of type T (or derived from it) on this node. The
  // answer for each T asked is kept until a component is added: the window
  // asks every node for several types every frame, and a search through the
  // components' types costs far more than a look in that list.
  template <class T>
  T* Get() const {
    const void* type = TypeKey<T>();
    for (const Found& found : found_) {
      if (found.type == type) return static_cast<T*>(found.component);
    }
    T* result = nullptr;
    for (const auto& component : components_) {
      if ((result = dynamic_cast<T*>(component.get())) != nullptr) break;
    }
    found_.push_back({type, result});
    return result;
  }
  // As Get, on this node and then on its subtree in tree order.
  template <class T>
  T* GetInChildren() const {
    if (T* found = Get<T>()) return found;
    for (const auto& child : children_) {
      if (T* found = child->GetInChildren<T>()) return found;
    }
    return nullptr;
  }
  std::vector<Component*> Components() const;
  // The components one by one, without a copy of the list.
  std::size_t ComponentCount() const { return components_.size(); }
  // Counts every change of which components are live or of their order in
  // the tree (a child added, taken, moved or destroyed, a component added or
  // made live or not): the same count, the same components in the same order.
  // Main thread.
  static std::uint64_t TreeVersion() { return treeVersion_; }
  Component& ComponentAt(std::size_t index) const { return *components_.at(index); }

  // Calls the named method on every component of this node that has one;
  // false when none has.
  bool SendMessage(std::string_view method, const std::string& text = {});

  // --- templates and destruction
  // A deep copy of this subtree (names, activity, components through their
  // Clone, children), detached. A component that cannot be copied is left out
  // with an error in the log.
  std::unique_ptr<Node> Clone() const;
  // Destroyed at the end of the current frame (at once when no engine runs).
  void Destroy();
  void DestroyImmediate();
  bool IsBeingDestroyed() const { return isDestroying_; }

 private:
  friend class Engine;
  friend class Component;
  inline static std::uint64_t treeVersion_ = 0;
  void ApplyLiveness();
  void BeginDestroy();
  void RunDestroyHooks();
  std::unique_ptr<Node> TakeChild(const Node& child);

  std::string name_;
  Node* parent_ = nullptr;
  std::vector<std::unique_ptr<Node>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  // What Get found for each type asked (null: none), until a component is added.
  struct Found {
    const void* type;
    void* component;
  };
  template <class T>
  static const void* TypeKey() {
    static const char key = 0;
    return &key;
  }
  mutable std::vector<Found> found_;
  bool isActiveSelf_ = true;
  bool isLive_ = false;
  bool isWorldRoot_ = false;
  bool isDestroying_ = false;
};

}  // namespace dp
