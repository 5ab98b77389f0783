#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace dp {

// One kit of the server list "Data_Kits_Tovrin2.txt". url and url_image are
// absolute (they contain "http") or relative to a mirror's kit folder.
struct KitDef {
  std::string id;
  std::string name;
  std::string author;
  std::string path;  // the kit folder's name inside the data folder
  std::string url;
  std::string url_image;
  std::string youtube;
  std::string facebook;

  // Missing or mistyped fields are "".
  static KitDef FromJson(const nlohmann::json& object);
  // Keys in the order of the fields, every one present.
  nlohmann::ordered_json ToJson() const;

  friend bool operator==(const KitDef&, const KitDef&) = default;
};

}  // namespace dp
