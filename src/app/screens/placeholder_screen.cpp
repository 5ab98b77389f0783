/*
 * Draws a fixed title, button and status line straight under the root and counts clicks without
 * any controller; the click handler holds all the state.
 */
#include "app/screens/placeholder_screen.h"

#include <memory>
#include <string>

#include "app/screen_layout.h"
#include "services/ui/button.h"
#include "services/ui/image_view.h"

namespace dp {

void BuildPlaceholderScreen(Node& root) {
  Node& background = AddBox(root, "Background", {0, 0}, {1920, 1080});
  background.Add<ImageView>().color = Color::FromBytes(24, 26, 38);

  Node& title = AddBox(root, "lblTitle", {0, 260}, {1400, 160});
  AddLabel(title, "drumpads", 120, Color::FromBytes(240, 240, 250), true);

  Node& status = AddBox(root, "lblStatus", {0, -260}, {1200, 80});
  auto& statusLabel = AddLabel(status, "Ready", 44, Color::FromBytes(170, 175, 200));

  Node& button = AddBox(root, "btnStart", {0, 0}, {480, 160});
  button.Add<ImageView>().color = Color::FromBytes(230, 90, 60);
  Node& caption = button.AddChild("Text");
  AddLabel(caption, "Start", 64, {1, 1, 1, 1}, true);

  // The label outlives the click handler: both belong to this screen.
  auto clicks = std::make_shared<int>(0);
  // The count is shared rather than a local, so it survives this function and copies of the
  // handler add to the same number. The first click replaces "Ready" with "Tapped 1".
  button.Add<Button>().onClick.AddListener([clicks, &statusLabel] {
    ++*clicks;
    statusLabel.text = "Tapped " + std::to_string(*clicks);
  });
}

}  // namespace dp
