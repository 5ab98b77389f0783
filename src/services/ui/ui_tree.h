#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "services/engine/node.h"
#include "services/result.h"

namespace dp {

// Looks at a UI tree from outside: the automation of the program reads the
// state of the screen and finds what to tap. Main thread only.
class UiTree {
 public:
  // The subtree as JSON, one object per node:
  //   {"name", "path" (from root, "" for root), "active" (its own flag),
  //    "activeInHierarchy", "rect": {"x", "y", "width", "height"} (canvas, y down),
  //    "text" (label or text input), "interactable" (pointer targets),
  //    "tint": [r, g, b, a] (images), "isOn" (toggles), "value" (sliders),
  //    "children": [...]}
  // Keys that do not apply to a node are left out.
  static nlohmann::json Dump(const Node& root);
  // A '/'-separated path from root ("" is root itself).
  static Node* FindByPath(const Node& root, std::string_view path) { return root.Find(path); }
  // The one node with that name under root; an error when there is none or
  // more than one.
  static Result<Node*> FindUnique(const Node& root, std::string_view name);
};

}  // namespace dp
