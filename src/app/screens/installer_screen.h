#pragma once

#include "services/engine/node.h"

namespace dp {

inline constexpr const char* kInstallerScreen = "SplashLoader";

// The installer screen: the title, the progress text and the SplashLoader
// that copies the packaged content and then lets the board in.
void BuildInstallerScreen(Node& root);

}  // namespace dp
