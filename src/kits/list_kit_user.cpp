#include "kits/list_kit_user.h"

#include "services/json/json.h"

namespace dp {

Result<ListKitUser> ListKitUser::Parse(std::string_view text) {
  auto parsed = Json::Parse(text);
  if (!parsed) return std::unexpected(parsed.error());
  if (!parsed->is_object()) return Fail("ListKitUser: not an object");
  const nlohmann::json* kits = Json::GetArray(*parsed, "kits");
  if (!kits) return Fail("ListKitUser: no \"kits\" array");
  ListKitUser list;
  for (const auto& entry : *kits) {
    if (entry.is_object()) list.kits.push_back(KitUser::FromJson(entry));
  }
  return list;
}

std::string ListKitUser::ToJson() const {
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const auto& kit : kits) array.push_back(kit.ToJson());
  nlohmann::ordered_json object;
  object["kits"] = std::move(array);
  return Json::Write(object);
}

}  // namespace dp
