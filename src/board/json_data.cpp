/*
 * Converts kit document text to a JsonData and back, reading the text fields here and leaving each
 * pad group to its own type.
 */
#include "board/json_data.h"

#include "services/json/json.h"

namespace dp {

Result<JsonData> JsonData::Parse(std::string_view text) {
  auto parsed = Json::Parse(text, JsonLimits::SmallDocument());
  if (!parsed) return std::unexpected(parsed.error());
  if (!parsed->is_object()) return Fail("Kit document is not a JSON object");
  const nlohmann::json& object = *parsed;
  JsonData data;
  data.id = Json::TextOr(object, "id");
  data.name = Json::TextOr(object, "name");
  data.author = Json::TextOr(object, "author");
  data.youtube = Json::TextOr(object, "youtube");
  data.facebook = Json::TextOr(object, "facebook");
  // The group is created before it is read, so one that is present but has no pads still counts
  // for IsUsable. The key is passed on as the prefix of pad names in warnings.
  if (const nlohmann::json* group = Json::GetObject(object, "pads_1")) data.pads_1.emplace().ReadFrom(*group, "pads_1");
  if (const nlohmann::json* group = Json::GetObject(object, "pads_2")) data.pads_2.emplace().ReadFrom(*group, "pads_2");
  return data;
}

std::string JsonData::ToJson() const {
  // The ordered type keeps insertion order; plain nlohmann::json would sort the keys by name.
  nlohmann::ordered_json object;
  object["id"] = id;
  object["name"] = name;
  object["author"] = author;
  object["youtube"] = youtube;
  object["facebook"] = facebook;
  if (pads_1) object["pads_1"] = pads_1->ToJson();
  if (pads_2) object["pads_2"] = pads_2->ToJson();
  return Json::Write(object);
}

}  // namespace dp
