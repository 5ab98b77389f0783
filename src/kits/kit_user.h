#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace dp {

// One user kit of the stored list "ListKitUser".
struct KitUser {
  std::string id;
  std::string name;
  std::string author;
  std::string path;  // the kit folder's name inside the data folder
  std::string youtube;
  std::string facebook;

  // Missing or mistyped fields are "".
  static KitUser FromJson(const nlohmann::json& object);
  // Keys in the order of the fields, every one present.
  nlohmann::ordered_json ToJson() const;

  friend bool operator==(const KitUser&, const KitUser&) = default;
};

}  // namespace dp
