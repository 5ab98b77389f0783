#include "app/screens/installer_screen.h"

#include <string>

#include "app/screen_layout.h"
#include "kits/splash_loader.h"
#include "services/ui/image_view.h"

namespace dp {

void BuildInstallerScreen(Node& root) {
  Node& background = AddBox(root, "Background", {0, 0}, {1920, 1080});
  background.Add<ImageView>().color = Color::FromBytes(18, 20, 30);

  // A row of eight lit pads in the skins' colours, so the first screen already
  // looks like the instrument it opens.
  for (int i = 0; i < 8; ++i) {
    Node& pad = AddBox(root, ("Pad" + std::to_string(i + 1)).c_str(), {-735.0f + i * 210.0f, 150}, {170, 170});
    pad.Add<ImageView>().resource = "Skins/SkinPad_" + std::to_string(i + 1) + ".png";
  }

  Node& title = AddBox(root, "lblTitle", {0, 380}, {1400, 160});
  AddLabel(title, "drumpads", 130, Color::FromBytes(240, 240, 250), true);

  Node& progress = AddBox(root, "txtProgress", {0, -200}, {1200, 90});
  auto& label = AddLabel(progress, "Loading ... 0%", 56, Color::FromBytes(200, 205, 230), false);

  auto& loader = root.Add<SplashLoader>();
  loader.txtProgress = label;
}

}  // namespace dp
