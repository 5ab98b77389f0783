/*
 * Guards, parses and writes JSON text, and reads typed fields out of a parsed object. Parse runs
 * CheckLimits over the raw text before the parser sees it, and turns the parser's exceptions into
 * failed results. The getters look a key up through Find, directly or by way of another getter,
 * and test the type before converting, so a missing or mistyped field gives nothing instead of
 * throwing. The Or helpers put the fallback in place of that nothing.
 */
#include "services/json/json.h"

#include <limits>

namespace dp {
namespace {

// A value that is not an object has no fields, so a lookup in an array or a null ends as a missing
// key. The pointer leads into object and is good only while that value lives unchanged.
const nlohmann::json* Find(const nlohmann::json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

}  // namespace

// One pass with a counter and no recursion, so the check itself cannot exhaust the stack. In
// [{"a":"]["}] the depth reaches 2, as the brackets inside the string are skipped. It does not
// judge syntax: malformed text can pass here and fail in the parser.
Status Json::CheckLimits(std::string_view text, const JsonLimits& limits) {
  if (text.size() > limits.maxBytes) {
    return Fail("JSON text of " + std::to_string(text.size()) + " bytes is larger than " +
                std::to_string(limits.maxBytes));
  }
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (std::size_t at = 0; at < text.size(); ++at) {
    char c = text[at];
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        inString = true;
        break;
      case '[':
      case '{':
        // Counted before the test, so maxDepth itself is allowed: with a limit of 2, [[[ fails at
        // byte 2.
        if (++depth > limits.maxDepth) {
          return Fail("JSON nests deeper than " + std::to_string(limits.maxDepth) + " levels at byte " +
                      std::to_string(at));
        }
        break;
      case ']':
      case '}':
        // Unbalanced closers are the parser's to report.
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return {};
}

Result<nlohmann::json> Json::Parse(std::string_view text, const JsonLimits& limits) {
  if (auto checked = CheckLimits(text, limits); !checked) return std::unexpected(checked.error());
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& error) {
    return Fail(error.what());
  }
}

std::string Json::Write(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string Json::Write(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<std::string> Json::GetText(const nlohmann::json& object, std::string_view key) {
  const auto* value = Find(object, key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

std::optional<std::int64_t> Json::GetInt(const nlohmann::json& object, std::string_view key) {
  const auto* value = Find(object, key);
  if (value == nullptr) return std::nullopt;
  // Must come before the is_number_integer test, which is also true for unsigned values:
  // 9223372036854775808 would then turn negative instead of giving nothing.
  if (value->is_number_unsigned()) {
    auto number = value->get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(number);
  }
  // A number written as 3.0 is stored as floating point and gives nothing here; GetNumber accepts
  // it.
  if (value->is_number_integer()) return value->get<std::int64_t>();
  return std::nullopt;
}

std::optional<std::int32_t> Json::GetInt32(const nlohmann::json& object, std::string_view key) {
  auto number = GetInt(object, key);
  // The empty case is tested first, as the comparisons dereference number. 2147483648 passes
  // GetInt but gives nothing here.
  if (!number || *number < std::numeric_limits<std::int32_t>::min() ||
      *number > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(*number);
}

std::optional<double> Json::GetNumber(const nlohmann::json& object, std::string_view key) {
  const auto* value = Find(object, key);
  if (value == nullptr || !value->is_number()) return std::nullopt;
  return value->get<double>();
}

std::optional<bool> Json::GetBool(const nlohmann::json& object, std::string_view key) {
  const auto* value = Find(object, key);
  if (value == nullptr || !value->is_boolean()) return std::nullopt;
  return value->get<bool>();
}

const nlohmann::json* Json::GetObject(const nlohmann::json& object, std::string_view key) {
  const auto* value = Find(object, key);
  return value != nullptr && value->is_object() ? value : nullptr;
}

const nlohmann::json* Json::GetArray(const nlohmann::json& object, std::string_view key) {
  const auto* value = Find(object, key);
  return value != nullptr && value->is_array() ? value : nullptr;
}

std::string Json::TextOr(const nlohmann::json& object, std::string_view key, std::string fallback) {
  auto text = GetText(object, key);
  return text ? std::move(*text) : std::move(fallback);
}

std::int32_t Json::Int32Or(const nlohmann::json& object, std::string_view key, std::int32_t fallback) {
  // The fallback also stands in for a number that does not fit 32 bits; a stored 0 is kept.
  return GetInt32(object, key).value_or(fallback);
}

bool Json::BoolOr(const nlohmann::json& object, std::string_view key, bool fallback) {
  return GetBool(object, key).value_or(fallback);
}

}  // namespace dp
