#pragma once

#include "services/bridge/bridge_registry.h"

namespace dp {

// Serves the components that live outside the system on a phone (pad player,
// media player, converter, ads) from host/, each under the class name the
// system asks the bridge for. Called once at start-up in device mode.
void RegisterHostComponents(BridgeRegistry& registry);

}  // namespace dp
