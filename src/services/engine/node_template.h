#pragma once

#include <functional>
#include <memory>

#include "services/engine/node.h"

namespace dp {

// Something to make copies of under a parent: a pad, a list row, a pack
// button. A template is a factory that builds a fresh subtree each time, so
// every instance wires its own controllers and listeners:
//
//   NodeTemplate padTemplate([] { return BuildPad(); });
//   Node& pad = padTemplate.Instantiate(container);
//
// To copy a node that is already in a layout, use Node::Clone (copies the UI
// components, never listeners) and AddChild. Main thread only.
class NodeTemplate {
 public:
  using Factory = std::function<std::unique_ptr<Node>()>;

  NodeTemplate() = default;
  explicit NodeTemplate(Factory factory) : factory_(std::move(factory)) {}

  bool IsSet() const { return static_cast<bool>(factory_); }
  // Builds an instance, adds it as the last child of parent and returns it.
  // The instance becomes live (OnEnable) when parent is.
  Node& Instantiate(Node& parent) const;

 private:
  Factory factory_;
};

}  // namespace dp
