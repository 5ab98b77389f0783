/*
 * Reads a kit record from a JSON object and writes it back under the same eight keys, so what
 * ToJson writes FromJson can read.
 */
#include "kits/kit_def.h"

#include "services/json/json.h"

namespace dp {

KitDef KitDef::FromJson(const nlohmann::json& object) {
  KitDef kit;
  kit.id = Json::TextOr(object, "id");
  kit.name = Json::TextOr(object, "name");
  kit.author = Json::TextOr(object, "author");
  kit.path = Json::TextOr(object, "path");
  kit.url = Json::TextOr(object, "url");
  kit.url_image = Json::TextOr(object, "url_image");
  kit.youtube = Json::TextOr(object, "youtube");
  kit.facebook = Json::TextOr(object, "facebook");
  return kit;
}

nlohmann::ordered_json KitDef::ToJson() const {
  // ordered_json keeps insertion order, so these assignments fix the key order of the output.
  nlohmann::ordered_json object;
  object["id"] = id;
  object["name"] = name;
  object["author"] = author;
  object["path"] = path;
  object["url"] = url;
  object["url_image"] = url_image;
  object["youtube"] = youtube;
  object["facebook"] = facebook;
  return object;
}

}  // namespace dp
