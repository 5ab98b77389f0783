#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace dp {

// One pad entry of the kit document.
struct JsonItemPad {
  std::string id;          // carried along unchanged
  std::int32_t color = 0;  // skin index, see SkinPadFromColor
  std::int32_t vol = 0;    // percent, 100 = full
  bool loop = false;       // a touch starts a loop instead of one play
  std::string text;        // the label shown while pad numbers are off

  // Missing or mistyped fields keep the defaults above.
  static JsonItemPad FromJson(const nlohmann::json& object);
  nlohmann::ordered_json ToJson() const;

  friend bool operator==(const JsonItemPad&, const JsonItemPad&) = default;
};

}  // namespace dp
