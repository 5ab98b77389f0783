#include "services/bridge/bridge.h"

#include <mutex>

namespace dp {
namespace {

// Stands in until the program installs a back end: nothing on the other side.
class NoBridge : public Bridge {
 public:
  Result<JavaClass> FindClass(const std::string& className) override {
    return Fail("Bridge: no native bridge, class " + className + " not found");
  }
  Result<BridgeValue> CallStatic(const JavaClass& javaClass, const std::string& method, BridgeReturn,
                                 const BridgeArgs&) override {
    return Fail("Bridge: no native bridge for " + javaClass.name + "." + method);
  }
};

// Built on first use, so the slot is ready whatever order the static initialisers of the program
// run in.
std::shared_ptr<Bridge>& CurrentSlot() {
  static std::shared_ptr<Bridge> current = std::make_shared<NoBridge>();
  return current;
}

template <class T>
Result<T> Expect(Result<BridgeValue> value, const JavaClass& javaClass, const std::string& method, BridgeReturn type) {
  if (!value) return std::unexpected(value.error());
  // get_if gives null for another alternative instead of throwing or converting: an int 3 answered
  // to CallBool becomes the error "returned int, not bool".
  if (const T* typed = std::get_if<T>(&*value)) return *typed;
  return Fail("Bridge: " + javaClass.name + "." + method + " returned " + ReturnName(ReturnOf(*value)) + ", not " +
              ReturnName(type));
}

}  // namespace

const char* ReturnName(BridgeReturn type) {
  switch (type) {
    case BridgeReturn::Void:
      return "void";
    case BridgeReturn::Bool:
      return "bool";
    case BridgeReturn::Int:
      return "int";
    case BridgeReturn::Float:
      return "float";
    case BridgeReturn::Text:
      return "text";
  }
  // Reached only by a value outside the enum, such as one made by a cast.
  return "?";
}

Status Bridge::CallVoid(const JavaClass& javaClass, const std::string& method, const BridgeArgs& args) {
  auto value = CallStatic(javaClass, method, BridgeReturn::Void, args);
  if (!value) return std::unexpected(value.error());
  return {};
}

Result<bool> Bridge::CallBool(const JavaClass& javaClass, const std::string& method, const BridgeArgs& args) {
  return Expect<bool>(CallStatic(javaClass, method, BridgeReturn::Bool, args), javaClass, method, BridgeReturn::Bool);
}

Result<int> Bridge::CallInt(const JavaClass& javaClass, const std::string& method, const BridgeArgs& args) {
  return Expect<int>(CallStatic(javaClass, method, BridgeReturn::Int, args), javaClass, method, BridgeReturn::Int);
}

Result<float> Bridge::CallFloat(const JavaClass& javaClass, const std::string& method, const BridgeArgs& args) {
  return Expect<float>(CallStatic(javaClass, method, BridgeReturn::Float, args), javaClass, method,
                       BridgeReturn::Float);
}

Result<std::string> Bridge::CallText(const JavaClass& javaClass, const std::string& method, const BridgeArgs& args) {
  return Expect<std::string>(CallStatic(javaClass, method, BridgeReturn::Text, args), javaClass, method,
                             BridgeReturn::Text);
}

Bridge& Bridge::Current() { return *CurrentSlot(); }

void Bridge::SetCurrent(std::shared_ptr<Bridge> bridge) {
  // The slot gives up its share of the old bridge here, so a reference kept from an earlier
  // Current dangles unless the bridge has another owner.
  CurrentSlot() = bridge ? std::move(bridge) : std::make_shared<NoBridge>();
}

}  // namespace dp
