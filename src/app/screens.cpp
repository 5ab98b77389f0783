#include "app/screens.h"

#include "app/placeholder_screen.h"

namespace dp {

// The installer screen "SplashLoader" leads to the board screen "DrumPads";
// until both are registered below, the program opens on the placeholder.
const char* StartScreen() { return kPlaceholderScreen; }

void RegisterScreens(Engine& engine) { engine.RegisterScreen(kPlaceholderScreen, BuildPlaceholderScreen); }

}  // namespace dp
