#pragma once

#include <string>

#include "services/bridge/bridge_value.h"
#include "services/result.h"

namespace dp {

// A host component served through the desktop bridge registry under its Java
// class name. Called on the main thread, synchronously, as the Java side would
// be; an unknown method or bad arguments come back as an error.
class BridgeComponent {
 public:
  virtual ~BridgeComponent() = default;
  virtual Result<BridgeValue> CallStatic(const std::string& method, const BridgeArgs& args) = 0;
};

}  // namespace dp
