#pragma once

#include "services/engine/node.h"

namespace dp {

class DialogController;
class KitController;
class KitDialogController;

// Builds the kit dialog "KitDialog" under root: the tabs "MY KITS" and
// "SERVER KITS" over two scroll lists, the new-kit and import buttons, the
// tutorial bubbles, the promotion banner and the delete confirmation. It
// gives the catalogue its row templates, list contents and views, so the
// catalogue's rows appear in the dialog. Main thread only.
KitDialogController& BuildKitDialog(Node& root, KitController& kits, DialogController& dialogs);

}  // namespace dp
