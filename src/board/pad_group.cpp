/*
 * Maps pad positions to the fifteen optional entries of a group, and reads and writes the group as
 * a JSON object keyed by position name.
 */
#include "board/pad_group.h"

#include "services/json/json.h"

namespace dp {

std::optional<JsonItemPad>& PadGroup::At(Pad pad) {
  // Reusing the const overload keeps a single switch; the cast is valid because this object was
  // not const to begin with.
  return const_cast<std::optional<JsonItemPad>&>(static_cast<const PadGroup&>(*this).At(pad));
}

const std::optional<JsonItemPad>& PadGroup::At(Pad pad) const {
  switch (pad) {
    case Pad::a0:
      return a0;
    case Pad::a1:
      return a1;
    case Pad::a2:
      return a2;
    case Pad::a3:
      return a3;
    case Pad::a4:
      return a4;
    case Pad::b0:
      return b0;
    case Pad::b1:
      return b1;
    case Pad::b2:
      return b2;
    case Pad::b3:
      return b3;
    case Pad::b4:
      return b4;
    case Pad::c0:
      return c0;
    case Pad::c1:
      return c1;
    case Pad::c2:
      return c2;
    case Pad::c3:
      return c3;
    case Pad::c4:
      return c4;
  }
  // Reached only by a value outside the enum, since the switch covers all fifteen positions.
  return a0;
}

void PadGroup::ReadFrom(const nlohmann::json& object, std::string_view groupName) {
  for (Pad pad : kAllPads) {
    const nlohmann::json* entry = Json::GetObject(object, PadName(pad));
    // Each slot is assigned, so positions absent from the object are cleared on a second read.
    // Warnings name the pad by its combined id, such as \"pads_2_b3\".
    At(pad) = entry ? std::optional(JsonItemPad::FromJson(
                          *entry, groupName.empty() ? std::string(PadName(pad))
                                                    : std::string(groupName) + "_" + std::string(PadName(pad))))
                    : std::nullopt;
  }
}

nlohmann::ordered_json PadGroup::ToJson() const {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  for (Pad pad : kAllPads) {
    if (const auto& entry = At(pad)) object[std::string(PadName(pad))] = entry->ToJson();
  }
  return object;
}

}  // namespace dp
