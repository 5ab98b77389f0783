/*
 * Converts a pad entry from and to JSON, field by field under the same five keys in both
 * directions.
 */
#include "board/json_item_pad.h"

#include "services/json/json.h"

namespace dp {

JsonItemPad JsonItemPad::FromJson(const nlohmann::json& object) {
  JsonItemPad pad;
  pad.id = Json::TextOr(object, "id");
  pad.color = Json::Int32Or(object, "color");
  pad.vol = Json::Int32Or(object, "vol");
  pad.loop = Json::BoolOr(object, "loop");
  pad.text = Json::TextOr(object, "text");
  return pad;
}

nlohmann::ordered_json JsonItemPad::ToJson() const {
  // The ordered type keeps insertion order, so these assignments fix the key order in the output.
  nlohmann::ordered_json object;
  object["id"] = id;
  object["color"] = color;
  object["vol"] = vol;
  object["loop"] = loop;
  object["text"] = text;
  return object;
}

}  // namespace dp
