#include "kits/list_kit_default.h"

#include "services/json/json.h"

namespace dp {

Result<ListKitDefault> ListKitDefault::Parse(std::string_view text) {
  auto parsed = Json::Parse(text);
  if (!parsed) return std::unexpected(parsed.error());
  if (!parsed->is_object()) return Fail("ListKitDefault: not an object");
  const nlohmann::json* kits = Json::GetArray(*parsed, "kits");
  if (!kits) return Fail("ListKitDefault: no \"kits\" array");
  ListKitDefault list;
  for (const auto& entry : *kits) {
    if (entry.is_object()) list.kits.push_back(KitDef::FromJson(entry));
  }
  return list;
}

std::string ListKitDefault::ToJson() const {
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const auto& kit : kits) array.push_back(kit.ToJson());
  nlohmann::ordered_json object;
  object["kits"] = std::move(array);
  return Json::Write(object);
}

}  // namespace dp
