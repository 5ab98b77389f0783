#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "services/result.h"

namespace dp {

// Caps on JSON text read from files or the network, checked before the text
// is parsed: the parser recurses once per nesting level with no limit of its
// own, so deep nesting would overflow the stack.
struct JsonLimits {
  std::size_t maxBytes = 32u << 20;
  int maxDepth = 64;

  // A kit document, a kit list, an install list: a few kilobytes each, so a
  // cap far above any real one and far below what a huge file would cost.
  static constexpr std::size_t kSmallDocumentBytes = 1u << 20;
  static constexpr JsonLimits SmallDocument() { return {.maxBytes = kSmallDocumentBytes, .maxDepth = 32}; }
};

// The JSON conventions of every stored record and message. Stateless: any thread.
//
// Writing: build a record as nlohmann::ordered_json, putting the keys in the
// record's order, and Write it: compact, no line breaks, keys as put.
// Reading: Parse, then take each field with the Get helpers, which accept the
// keys in any order and give nothing for a missing key or a value of another
// type (unknown keys are simply never asked for).
class Json {
 public:
  // Refuses text past the caps, and text that does not parse (with the parser's message).
  static Result<nlohmann::json> Parse(std::string_view text, const JsonLimits& limits = {});
  // The caps alone: size, and nesting of arrays and objects outside strings.
  static Status CheckLimits(std::string_view text, const JsonLimits& limits = {});
  // Compact text. Invalid UTF-8 in a string is replaced, never thrown.
  static std::string Write(const nlohmann::ordered_json& value);
  static std::string Write(const nlohmann::json& value);

  // The field's value when key is present with that type, otherwise nothing.
  static std::optional<std::string> GetText(const nlohmann::json& object, std::string_view key);
  static std::optional<std::int64_t> GetInt(const nlohmann::json& object, std::string_view key);
  // A whole number that fits 32 bits; anything else gives nothing.
  static std::optional<std::int32_t> GetInt32(const nlohmann::json& object, std::string_view key);
  // Any number, integer or not.
  static std::optional<double> GetNumber(const nlohmann::json& object, std::string_view key);
  static std::optional<bool> GetBool(const nlohmann::json& object, std::string_view key);
  // A pointer into object, or nullptr.
  static const nlohmann::json* GetObject(const nlohmann::json& object, std::string_view key);
  static const nlohmann::json* GetArray(const nlohmann::json& object, std::string_view key);

  // The same with a default for a missing or mistyped field.
  static std::string TextOr(const nlohmann::json& object, std::string_view key, std::string fallback = {});
  static std::int32_t Int32Or(const nlohmann::json& object, std::string_view key, std::int32_t fallback = 0);
  static bool BoolOr(const nlohmann::json& object, std::string_view key, bool fallback = false);
};

}  // namespace dp
