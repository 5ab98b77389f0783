/*
 * Answers calls from a script keyed by method name alone, so methods of the same name in two
 * classes share one answer. A call is logged before its answer is chosen, which puts failing calls
 * in the record too.
 */
#include "services/bridge/recording_bridge.h"

namespace dp {

Result<JavaClass> RecordingBridge::FindClass(const std::string& className) {
  if (missingClasses_.contains(className)) return Fail("Bridge: class " + className + " not found");
  return JavaClass{className};
}

Result<BridgeValue> RecordingBridge::CallStatic(const JavaClass& javaClass, const std::string& method,
                                                BridgeReturn returns, const BridgeArgs& args) {
  calls_.push_back({javaClass.name, method, args});
  // A failure outranks a result: SetFailure after SetResult wins, though the result stays stored.
  if (auto failure = failures_.find(method); failure != failures_.end()) return Fail(failure->second);
  // Returned whatever type the caller expects; a mismatch surfaces in Bridge's typed calls.
  if (auto result = results_.find(method); result != results_.end()) return result->second;
  return DefaultValue(returns);
}

void RecordingBridge::SetResult(const std::string& method, BridgeValue value) {
  // Without this, an earlier scripted failure would go on hiding the new value.
  failures_.erase(method);
  results_[method] = std::move(value);
}

void RecordingBridge::SetFailure(const std::string& method, std::string message) {
  failures_[method] = std::move(message);
}

void RecordingBridge::SetMissingClass(const std::string& className) { missingClasses_.insert(className); }

std::vector<BridgeCall> RecordingBridge::CallsOf(const std::string& method) const {
  std::vector<BridgeCall> found;
  for (const auto& call : calls_) {
    if (call.method == method) found.push_back(call);
  }
  return found;
}

}  // namespace dp
