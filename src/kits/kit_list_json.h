#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "services/json/json.h"
#include "services/result.h"

namespace dp {

// The document {"kits": [...]} that ListKitDefault and ListKitUser are stored
// and served as; Kit is the record of one entry, with FromJson and ToJson.

// Refuses text that does not parse, is not an object or has no "kits" array;
// entries of the array that are not objects are left out. listName starts
// the messages.
template <class Kit>
Result<std::vector<Kit>> ParseKitList(std::string_view text, std::string_view listName) {
  auto parsed = Json::Parse(text, JsonLimits::SmallDocument());
  if (!parsed) return std::unexpected(parsed.error());
  if (!parsed->is_object()) return Fail(std::string(listName) + ": not an object");
  const nlohmann::json* entries = Json::GetArray(*parsed, "kits");
  if (!entries) return Fail(std::string(listName) + ": no \"kits\" array");
  std::vector<Kit> kits;
  for (const auto& entry : *entries) {
    if (entry.is_object()) kits.push_back(Kit::FromJson(entry));
  }
  return kits;
}

// Compact, keys in record order.
template <class Kit>
std::string WriteKitList(const std::vector<Kit>& kits) {
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const auto& kit : kits) array.push_back(kit.ToJson());
  nlohmann::ordered_json object;
  object["kits"] = std::move(array);
  return Json::Write(object);
}

}  // namespace dp
