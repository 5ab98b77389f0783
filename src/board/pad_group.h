#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "board/json_item_pad.h"
#include "board/pad.h"

namespace dp {

// The fifteen entries of one pad group, each of which may be absent. Pads1
// and Pads2 are this shape under their own names.
struct PadGroup {
  std::optional<JsonItemPad> a0, a1, a2, a3, a4;
  std::optional<JsonItemPad> b0, b1, b2, b3, b4;
  std::optional<JsonItemPad> c0, c1, c2, c3, c4;

  std::optional<JsonItemPad>& At(Pad pad);
  const std::optional<JsonItemPad>& At(Pad pad) const;

  // Entries whose value is not an object are absent.
  // groupName names the group in log lines about its entries.
  void ReadFrom(const nlohmann::json& object, std::string_view groupName = {});
  // Present entries in position order; absent ones are left out.
  nlohmann::ordered_json ToJson() const;

  friend bool operator==(const PadGroup&, const PadGroup&) = default;
};

}  // namespace dp
