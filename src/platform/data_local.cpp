/*
 * Serialises the ad configuration, units first.
 */
#include "platform/data_local.h"

#include <nlohmann/json.hpp>

namespace dp {

std::string DataLocal::ToJson() const {
  // Created as an array so that no units gives "data":[]; a default-constructed value would be
  // written as null.
  nlohmann::ordered_json units = nlohmann::ordered_json::array();
  for (const auto& unit : data) {
    nlohmann::ordered_json item;
    item["ID"] = unit.ID;
    item["UnitID"] = unit.UnitID;
    item["Sort"] = unit.Sort;
    units.push_back(std::move(item));
  }
  nlohmann::ordered_json json;
  json["test_ads"] = test_ads;
  json["delay"] = delay;
  json["data"] = std::move(units);
  return json.dump();
}

}  // namespace dp
