#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "services/bridge/bridge.h"

namespace dp {

struct BridgeCall {
  std::string className;
  std::string method;
  BridgeArgs args;
};

// The test double of the native bridge: records every static call with its
// class, method and arguments in order, and answers from a script per method
// (unscripted methods answer the empty value of the expected type). Main
// thread only, like the bridge it stands for.
class RecordingBridge : public Bridge {
 public:
  Result<JavaClass> FindClass(const std::string& className) override;
  Result<BridgeValue> CallStatic(const JavaClass& javaClass, const std::string& method, BridgeReturn returns,
                                 const BridgeArgs& args) override;

  void SetResult(const std::string& method, BridgeValue value);
  // The method fails as a Java exception would.
  void SetFailure(const std::string& method, std::string message);
  // FindClass fails for this class name.
  void SetMissingClass(const std::string& className);

  const std::vector<BridgeCall>& Calls() const { return calls_; }
  // Calls of one method, in order.
  std::vector<BridgeCall> CallsOf(const std::string& method) const;
  void Clear() { calls_.clear(); }

 private:
  std::vector<BridgeCall> calls_;
  std::map<std::string, BridgeValue> results_;
  std::map<std::string, std::string> failures_;
  std::set<std::string> missingClasses_;
};

}  // namespace dp
