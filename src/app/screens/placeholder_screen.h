#pragma once

#include "services/engine/node.h"

namespace dp {

// A small start screen for a build without the installer and board screens:
// a title, a "Start" button ("btnStart") and a status line ("lblStatus") that
// counts its clicks, enough to see that drawing and input work.
inline constexpr const char* kPlaceholderScreen = "Placeholder";
void BuildPlaceholderScreen(Node& root);

}  // namespace dp
