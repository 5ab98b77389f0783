/*
 * Walks a node subtree recursively, either to describe it as JSON or to find a node by name. The
 * dump passes the same root down to each level, so that paths stay relative to it. The search
 * gathers the matches before judging them, which lets it tell a missing name from an ambiguous
 * one.
 */
#include "services/ui/ui_tree.h"

#include <string>
#include <vector>

#include "services/ui/image_view.h"
#include "services/ui/pointer_target.h"
#include "services/ui/rect_transform.h"
#include "services/ui/slider.h"
#include "services/ui/text_input.h"
#include "services/ui/text_label.h"
#include "services/ui/toggle.h"

namespace dp {
namespace {

nlohmann::json DumpNode(const Node& node, const Node& root) {
  nlohmann::json entry;
  entry["name"] = node.Name();
  entry["path"] = node.PathFrom(root);
  entry["active"] = node.IsActiveSelf();
  entry["activeInHierarchy"] = node.IsActiveInHierarchy();
  const CanvasRect rect = RectTransform::CanvasRectOf(node);
  entry["rect"] = {{"x", rect.x}, {"y", rect.y}, {"width", rect.width}, {"height", rect.height}};
  // On a node with both components the input's text wins and the label is not reported.
  if (const auto* input = node.Get<TextInput>()) {
    entry["text"] = input->Text();
  } else if (const auto* label = node.Get<TextLabel>()) {
    entry["text"] = label->text;
    // Present just when the label shows something other than its stored text.
    if (label->Shown() != label->text) entry["shown"] = label->Shown();
  }
  if (const auto* target = node.Get<PointerTarget>()) entry["interactable"] = target->IsInteractable();
  if (const auto* image = node.Get<ImageView>()) {
    entry["tint"] = {image->color.r, image->color.g, image->color.b, image->color.a};
  }
  if (const auto* toggle = node.Get<Toggle>()) entry["isOn"] = toggle->IsOn();
  if (const auto* slider = node.Get<Slider>()) entry["value"] = slider->Value();
  auto children = nlohmann::json::array();
  for (const Node* child : node.Children()) children.push_back(DumpNode(*child, root));
  entry["children"] = std::move(children);
  return entry;
}

// The starting node itself is not compared. The search goes on below a match, so a match nested in
// another counts too.
void CollectNamed(const Node& node, std::string_view name, std::vector<Node*>& found) {
  for (Node* child : node.Children()) {
    if (child->Name() == name) found.push_back(child);
    CollectNamed(*child, name, found);
  }
}

}  // namespace

nlohmann::json UiTree::Dump(const Node& root) { return DumpNode(root, root); }

Result<Node*> UiTree::FindUnique(const Node& root, std::string_view name) {
  std::vector<Node*> found;
  CollectNamed(root, name, found);
  if (found.empty()) return Fail("No node named \"" + std::string(name) + "\" under '" + root.FullPath() + "'");
  if (found.size() > 1) {
    // Names the first two matches in depth-first order; a third or later one shows as "...".
    return Fail(std::to_string(found.size()) + " nodes are named \"" + std::string(name) + "\" under '" +
                root.FullPath() + "': " + found[0]->PathFrom(root) + ", " + found[1]->PathFrom(root) +
                (found.size() > 2 ? ", ..." : ""));
  }
  return found.front();
}

}  // namespace dp
