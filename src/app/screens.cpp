#include "app/screens.h"

#include "app/screens/board_screen.h"
#include "app/screens/installer_screen.h"
#include "app/screens/placeholder_screen.h"
#include "kits/splash_loader.h"

namespace dp {

// The installer screen copies the packaged content, then lets the board in.
const char* StartScreen() { return kInstallerScreen; }

void RegisterScreens(Engine& engine) {
  engine.RegisterScreen(kPlaceholderScreen, BuildPlaceholderScreen);
  engine.RegisterScreen(kInstallerScreen, BuildInstallerScreen);
  engine.RegisterScreen(SplashLoader::kBoardScreen, BuildBoardScreen);
}

}  // namespace dp
