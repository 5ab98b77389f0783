/*
 * Builds a new subtree and gives it to the parent; an unset factory or a null result yields a
 * logged placeholder node instead.
 */
#include "services/engine/node_template.h"

#include "services/log/log.h"

namespace dp {

Node& NodeTemplate::Instantiate(Node& parent) const {
  std::unique_ptr<Node> instance = factory_ ? factory_() : nullptr;
  if (!instance) {
    Log::Error("Template for '" + parent.FullPath() + "' built nothing; an empty node stands in");
    instance = std::make_unique<Node>("(empty template)");
  }
  return parent.AddChild(std::move(instance));
}

}  // namespace dp
