/*
 * Keeps a tree in which each node owns its children and components, and derives from it which
 * components are live. Nodes enter and leave a parent through AddChild and TakeChild, which keep
 * parent pointer and child list in step; ApplyLiveness then carries the new state down from the
 * changed node. Destruction takes two passes over the subtree, first switching it off and then
 * running the destroy hooks, before ownership is released. Changes to structure or order raise a
 * shared version number, by which the engine knows that its list of components is out of date.
 */
#include "services/engine/node.h"

#include <algorithm>

#include "services/engine/engine.h"
#include "services/engine/weak_handle.h"
#include "services/log/log.h"

namespace dp {

Node::Node(std::string name) : name_(std::move(name)) {}

Node::~Node() {
  ++treeVersion_;
  // Runs the hooks for a node dropped without DestroyImmediate; otherwise it returns at once.
  BeginDestroy();
  children_.clear();
  found_.clear();
  components_.clear();
}

std::vector<Node*> Node::Children() const {
  std::vector<Node*> list;
  list.reserve(children_.size());
  for (const auto& child : children_) list.push_back(child.get());
  return list;
}

Node& Node::AddChild(std::unique_ptr<Node> child) {
  Node& added = *child;
  added.parent_ = this;
  children_.push_back(std::move(child));
  ++treeVersion_;
  added.ApplyLiveness();
  return added;
}

Node& Node::AddChild(std::string name) { return AddChild(std::make_unique<Node>(std::move(name))); }

std::unique_ptr<Node> Node::Detach() {
  if (!parent_) return nullptr;
  auto self = parent_->TakeChild(*this);
  ApplyLiveness();
  return self;
}

void Node::SetParent(Node& newParent) {
  if (&newParent == parent_) {
    SetSiblingIndex(parent_->children_.size() - 1);
    return;
  }
  if (!parent_) {
    Log::Error("Node '" + FullPath() + "' has no parent to move away from; add it with AddChild");
    return;
  }
  if (&newParent == this || newParent.IsDescendantOf(*this)) {
    Log::Error("Node '" + FullPath() + "' cannot move under its own subtree '" + newParent.FullPath() + "'");
    return;
  }
  // Liveness is worked out once, in the new place, so a move between two live parents does not
  // pass through an off state.
  newParent.AddChild(parent_->TakeChild(*this));
}

std::size_t Node::SiblingIndex() const {
  if (!parent_) return 0;
  const auto& siblings = parent_->children_;
  auto found = std::find_if(siblings.begin(), siblings.end(), [this](const auto& c) { return c.get() == this; });
  return static_cast<std::size_t>(found - siblings.begin());
}

void Node::SetSiblingIndex(std::size_t index) {
  if (!parent_) return;
  auto& siblings = parent_->children_;
  const std::size_t from = SiblingIndex();
  const std::size_t to = std::min(index, siblings.size() - 1);
  if (from == to) return;
  ++treeVersion_;
  auto self = std::move(siblings[from]);
  siblings.erase(siblings.begin() + static_cast<std::ptrdiff_t>(from));
  // The index is the final position: in A, B, C, D, moving A to 2 leaves B, C, D, then gives B, C,
  // A, D.
  siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(to), std::move(self));
}

void Node::DestroyChildrenImmediate() {
  for (Node* child : Children()) child->DestroyImmediate();
}

Node* Node::FindChild(std::string_view name) const {
  for (const auto& child : children_) {
    if (child->name_ == name) return child.get();
  }
  return nullptr;
}

Node* Node::Find(std::string_view path) const {
  const Node* at = this;
  while (!path.empty()) {
    const auto slash = path.find('/');
    const std::string_view step = path.substr(0, slash);
    // A leading or doubled slash gives an empty step, and a path such as "A/" ends at the check
    // below; both find nothing.
    if (step.empty()) return nullptr;
    at = at->FindChild(step);
    if (!at) return nullptr;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
    if (path.empty()) return nullptr;
  }
  return const_cast<Node*>(at);
}

Node* Node::FindDescendant(std::string_view name) const {
  for (const auto& child : children_) {
    if (child->name_ == name) return child.get();
    if (Node* found = child->FindDescendant(name)) return found;
  }
  return nullptr;
}

bool Node::IsDescendantOf(const Node& ancestor) const {
  for (const Node* at = parent_; at; at = at->parent_) {
    if (at == &ancestor) return true;
  }
  return false;
}

std::string Node::PathFrom(const Node& ancestor) const {
  std::string path;
  // If ancestor is not above this node, the walk ends at the top and the result equals FullPath.
  for (const Node* at = this; at && at != &ancestor; at = at->parent_) {
    path = path.empty() ? at->name_ : at->name_ + "/" + path;
  }
  return path;
}

std::string Node::FullPath() const {
  std::string path = name_;
  for (const Node* at = parent_; at; at = at->parent_) path = at->name_ + "/" + path;
  return path;
}

// Looks only at the nodes' own flags, so a detached tree can be active here and still not live.
bool Node::IsActiveInHierarchy() const {
  for (const Node* at = this; at; at = at->parent_) {
    if (!at->isActiveSelf_) return false;
  }
  return true;
}

void Node::SetActive(bool active) {
  if (active == isActiveSelf_) return;
  isActiveSelf_ = active;
  ApplyLiveness();
}

Component& Node::AddComponent(std::unique_ptr<Component> component) {
  Component& added = *component;
  added.node_ = this;
  components_.push_back(std::move(component));
  ++treeVersion_;
  // A stored null answer may be wrong now that there is one more component.
  found_.clear();
  added.SetLive(isLive_ && added.isEnabled_);
  return added;
}

std::vector<Component*> Node::Components() const {
  std::vector<Component*> list;
  list.reserve(components_.size());
  for (const auto& component : components_) list.push_back(component.get());
  return list;
}

bool Node::SendMessage(std::string_view method, const std::string& text) {
  bool delivered = false;
  WeakHandle<Node> self(this);
  for (Component* component : Components()) {
    WeakHandle<Component> target(component);
    if (!self) break;
    // The call stands before delivered, so one success does not stop the later components from
    // being called.
    if (target && target->HasMethod(method)) delivered = target->CallMethod(method, text) || delivered;
  }
  return delivered;
}

std::unique_ptr<Node> Node::Clone() const {
  auto copy = std::make_unique<Node>(name_);
  copy->isActiveSelf_ = isActiveSelf_;
  for (const auto& component : components_) {
    if (auto cloned = component->Clone()) {
      // The copy is detached and so not live; its components wake only once it is added under a
      // live node.
      copy->AddComponent(std::move(cloned));
    } else {
      Log::Error("Copy of '" + FullPath() + "' leaves out " + component->TypeName() + ", which cannot be copied");
    }
  }
  for (const auto& child : children_) copy->AddChild(child->Clone());
  return copy;
}

void Node::Destroy() {
  if (Engine* engine = Engine::CurrentOrNull()) {
    engine->DestroyAtEndOfFrame(*this);
  } else {
    DestroyImmediate();
  }
}

void Node::DestroyImmediate() {
  if (isDestroying_) return;
  if (!parent_) {
    Log::Error("Node '" + FullPath() + "' is a root and cannot be destroyed");
    return;
  }
  WeakHandle<Node> self(this);
  BeginDestroy();
  // A hook may have destroyed an ancestor, and this node with it.
  if (!self || !parent_) return;
  parent_->TakeChild(*this).reset();
}

void Node::ApplyLiveness() {
  const bool parentLive = parent_ ? parent_->isLive_ : isWorldRoot_;
  // Set before the loops, since components and children read it: an inactive parent turns off a
  // child whose own flag is true.
  isLive_ = parentLive && isActiveSelf_ && !isDestroying_;
  // Hooks may add or remove components and children; index loops survive that.
  for (std::size_t i = 0; i < components_.size(); ++i) {
    Component& component = *components_[i];
    component.SetLive(isLive_ && component.isEnabled_);
  }
  for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->ApplyLiveness();
}

void Node::BeginDestroy() {
  if (isDestroying_) return;
  isDestroying_ = true;
  ApplyLiveness();
  RunDestroyHooks();
}

void Node::RunDestroyHooks() {
  // BeginDestroy marks only the top node; the nodes below get the mark here, so their destructors
  // do not start over.
  isDestroying_ = true;
  Engine* engine = Engine::CurrentOrNull();
  for (std::size_t i = 0; i < components_.size(); ++i) {
    Component& component = *components_[i];
    if (engine) engine->ForgetOwner(component);
    if (component.hasBeenLive_) {
      // Cleared before the hook, so a second pass finds it unset; a component without the flag
      // gets no OnDestroy.
      component.hasBeenLive_ = false;
      component.RunHook(&Component::OnDestroy, "OnDestroy");
    }
  }
  if (engine) engine->ForgetOwner(*this);
  for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->RunDestroyHooks();
}

std::unique_ptr<Node> Node::TakeChild(const Node& child) {
  auto found = std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == &child; });
  if (found == children_.end()) return nullptr;
  auto taken = std::move(*found);
  children_.erase(found);
  ++treeVersion_;
  // Liveness is left as it was: the caller must apply it, add the node elsewhere or destroy it.
  taken->parent_ = nullptr;
  return taken;
}

}  // namespace dp
