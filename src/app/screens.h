#pragma once

#include "services/engine/engine.h"

namespace dp {

// The screen the program opens on.
const char* StartScreen();
// Registers every screen of the program with the engine by name.
void RegisterScreens(Engine& engine);

}  // namespace dp
