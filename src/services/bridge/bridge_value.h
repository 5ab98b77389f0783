#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace dp {

// What crosses the native bridge. Plain data: any thread.

// A handle of a Java class, made by Bridge::FindClass.
struct JavaClass {
  std::string name;
};

// A Java string object, as opposed to a text passed as a plain string argument:
// the Java side receives java.lang.String in both cases, but some methods are
// declared to take an Object.
struct JavaString {
  std::string text;
  friend bool operator==(const JavaString&, const JavaString&) = default;
};

// A java.util.Map of texts.
struct JavaMap {
  std::map<std::string, std::string> entries;
  friend bool operator==(const JavaMap&, const JavaMap&) = default;
};

// The current activity object; the back end supplies the real one.
struct JavaActivity {
  friend bool operator==(const JavaActivity&, const JavaActivity&) = default;
};

// std::int64_t is a Java long (a time in ns); it comes last so the others keep
// their index.
using BridgeArg = std::variant<std::string, int, float, bool, JavaString, JavaMap, JavaActivity, std::int64_t>;
using BridgeArgs = std::vector<BridgeArg>;

// The result of a static call; std::monostate for void.
using BridgeValue = std::variant<std::monostate, bool, int, float, std::string>;

// What the caller expects back, in the order of BridgeValue's alternatives.
enum class BridgeReturn { Void, Bool, Int, Float, Text };

inline BridgeReturn ReturnOf(const BridgeValue& value) { return static_cast<BridgeReturn>(value.index()); }

inline BridgeValue DefaultValue(BridgeReturn type) {
  switch (type) {
    case BridgeReturn::Bool:
      return false;
    case BridgeReturn::Int:
      return 0;
    case BridgeReturn::Float:
      return 0.0f;
    case BridgeReturn::Text:
      return std::string();
    case BridgeReturn::Void:
      break;
  }
  return std::monostate{};
}

const char* ReturnName(BridgeReturn type);

}  // namespace dp
