#pragma once

#include "services/engine/node.h"

namespace dp {

class DialogController;
class MenuDialogController;

// Builds the menu "MenuDialog" under root: kits, volume, the maker's page,
// exit, and the app's version. Main thread only.
MenuDialogController& BuildMenuDialog(Node& root, DialogController& dialogs);

}  // namespace dp
