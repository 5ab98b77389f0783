/*
 * Turns one user kit entry into its JSON object and back, using the same six keys both ways.
 */
#include "kits/kit_user.h"

#include "services/json/json.h"

namespace dp {

KitUser KitUser::FromJson(const nlohmann::json& object) {
  KitUser kit;
  kit.id = Json::TextOr(object, "id");
  kit.name = Json::TextOr(object, "name");
  kit.author = Json::TextOr(object, "author");
  kit.path = Json::TextOr(object, "path");
  kit.youtube = Json::TextOr(object, "youtube");
  kit.facebook = Json::TextOr(object, "facebook");
  return kit;
}

nlohmann::ordered_json KitUser::ToJson() const {
  // An ordered_json keeps the keys as inserted, where a plain nlohmann::json would sort them and
  // put "author" first.
  nlohmann::ordered_json object;
  object["id"] = id;
  object["name"] = name;
  object["author"] = author;
  object["path"] = path;
  object["youtube"] = youtube;
  object["facebook"] = facebook;
  return object;
}

}  // namespace dp
