#pragma once

#include "services/engine/node.h"

namespace dp {

class KitController;

// Builds the new-kit name popup "NewKitPopup" under root, hidden: a text
// field "InputField" for the name (linked as the catalogue's inputKitName),
// CREATE (the catalogue makes the kit) and CANCEL. Returns the popup's node.
// Main thread only.
Node& BuildNewKitPopup(Node& root, KitController& kits);

}  // namespace dp
