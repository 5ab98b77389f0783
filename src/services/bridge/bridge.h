#pragma once

#include <memory>
#include <string>

#include "services/bridge/bridge_value.h"
#include "services/result.h"

namespace dp {

// The native bridge to the Java side: class handles by name and static calls
// with typed arguments and a typed result. The application talks to the
// current bridge and does not know which back end is live (the desktop
// registry of host components, or a recording fake in tests).
//
// A failed call (unknown class, missing method, a Java exception) comes back
// as an error; the caller decides whether to swallow it.
//
// Main thread only: every call is a synchronous call into the Java side.
class Bridge {
 public:
  virtual ~Bridge() = default;

  virtual Result<JavaClass> FindClass(const std::string& className) = 0;
  virtual Result<BridgeValue> CallStatic(const JavaClass& javaClass, const std::string& method, BridgeReturn returns,
                                         const BridgeArgs& args) = 0;

  Status CallVoid(const JavaClass& javaClass, const std::string& method, const BridgeArgs& args = {});
  Result<bool> CallBool(const JavaClass& javaClass, const std::string& method, const BridgeArgs& args = {});
  Result<int> CallInt(const JavaClass& javaClass, const std::string& method, const BridgeArgs& args = {});
  Result<float> CallFloat(const JavaClass& javaClass, const std::string& method, const BridgeArgs& args = {});
  Result<std::string> CallText(const JavaClass& javaClass, const std::string& method, const BridgeArgs& args = {});

  // The process-wide bridge. Until one is set, every class lookup fails.
  static Bridge& Current();
  // Replaces the current bridge (nullptr restores the empty one).
  static void SetCurrent(std::shared_ptr<Bridge> bridge);
};

}  // namespace dp
