#pragma once

#include <map>
#include <memory>
#include <string>

#include "services/bridge/bridge.h"
#include "services/bridge/bridge_component.h"

namespace dp {

// The desktop back end of the native bridge: host components registered under
// the Java class names the application asks for. Main thread only.
class BridgeRegistry : public Bridge {
 public:
  void Register(const std::string& className, std::shared_ptr<BridgeComponent> component);
  void Unregister(const std::string& className);

  Result<JavaClass> FindClass(const std::string& className) override;
  Result<BridgeValue> CallStatic(const JavaClass& javaClass, const std::string& method, BridgeReturn returns,
                                 const BridgeArgs& args) override;

 private:
  std::map<std::string, std::shared_ptr<BridgeComponent>> components_;
};

}  // namespace dp
