/*
 * Routes static calls to components kept in a map by class name. A JavaClass handle carries just
 * the name, so CallStatic looks the component up again, and a handle from FindClass stops working
 * once its class is unregistered.
 */
#include "services/bridge/bridge_registry.h"

namespace dp {

void BridgeRegistry::Register(const std::string& className, std::shared_ptr<BridgeComponent> component) {
  // A second registration under the same name replaces the first.
  components_[className] = std::move(component);
}

void BridgeRegistry::Unregister(const std::string& className) { components_.erase(className); }

Result<JavaClass> BridgeRegistry::FindClass(const std::string& className) {
  if (!components_.contains(className)) return Fail("Bridge: class " + className + " not found");
  return JavaClass{className};
}

Result<BridgeValue> BridgeRegistry::CallStatic(const JavaClass& javaClass, const std::string& method,
                                               BridgeReturn returns, const BridgeArgs& args) {
  auto found = components_.find(javaClass.name);
  if (found == components_.end() || !found->second) return Fail("Bridge: class " + javaClass.name + " not found");
  // The component may unregister itself during the call.
  auto component = found->second;
  auto value = component->CallStatic(method, args);
  if (!value) return value;
  // A void method answers nothing whatever the component handed back.
  if (returns == BridgeReturn::Void) return BridgeValue{};
  // The type must match exactly: an Int answer to a caller expecting Float is an error, not a
  // conversion.
  if (ReturnOf(*value) != returns) {
    return Fail("Bridge: " + javaClass.name + "." + method + " returned " + ReturnName(ReturnOf(*value)) + ", not " +
                ReturnName(returns));
  }
  return value;
}

}  // namespace dp
