/*
 * Finds one pad entry in the kit document by turning text ids into a group and a position. The
 * combined-id lookup splits its text and hands both parts to the lookup by position and group, and
 * the mutable overloads forward to the const ones, so the search exists once.
 */
#include "board/json_data_ext.h"

#include <string>

namespace dp {
namespace {

// Copies the stretches between matches. The part must not be empty: an empty match would leave the
// read position where it is and the loop would not end.
std::string RemoveAll(std::string_view text, std::string_view part) {
  std::string result;
  std::size_t at = 0;
  for (std::size_t found = text.find(part); found != std::string_view::npos; found = text.find(part, at)) {
    result.append(text.substr(at, found - at));
    at = found + part.size();
  }
  result.append(text.substr(at));
  return result;
}

}  // namespace

const JsonItemPad* JsonDataExt::GetPad(const JsonData& data, std::string_view idPad, std::string_view idGroup) {
  bool isGroup1 = idGroup == kPadsGroup1;
  if (isGroup1 && !data.pads_1) return nullptr;
  if (idGroup == kPadsGroup2 && !data.pads_2) return nullptr;
  std::optional<Pad> pad = PadFromName(idPad);
  if (!pad) return nullptr;
  const PadGroup* group = isGroup1 ? static_cast<const PadGroup*>(data.pads_1 ? &*data.pads_1 : nullptr)
                                   : static_cast<const PadGroup*>(data.pads_2 ? &*data.pads_2 : nullptr);
  if (group == nullptr) return nullptr;
  const auto& entry = group->At(*pad);
  return entry ? &*entry : nullptr;
}

const JsonItemPad* JsonDataExt::GetPad(const JsonData& data, std::string_view idPadWithGroup) {
  bool hasGroup1 = idPadWithGroup.find(kPadsGroup1) != std::string_view::npos;
  bool hasGroup2 = idPadWithGroup.find(kPadsGroup2) != std::string_view::npos;
  // A text that names both groups needs both to be present, although group 1 is then the one
  // searched.
  if ((hasGroup1 && !data.pads_1) || (hasGroup2 && !data.pads_2)) return nullptr;
  std::string_view group = hasGroup1 ? kPadsGroup1 : kPadsGroup2;
  // "pads_2_b3" loses "pads_2_" and leaves "b3"; a bare "b3" stays whole and is looked up in group
  // 2.
  std::string position = RemoveAll(idPadWithGroup, std::string(group) + "_");
  return GetPad(data, position, group);
}

JsonItemPad* JsonDataExt::GetPad(JsonData& data, std::string_view idPad, std::string_view idGroup) {
  // Casting const away is sound here because the document came in as non-const.
  return const_cast<JsonItemPad*>(GetPad(static_cast<const JsonData&>(data), idPad, idGroup));
}

JsonItemPad* JsonDataExt::GetPad(JsonData& data, std::string_view idPadWithGroup) {
  return const_cast<JsonItemPad*>(GetPad(static_cast<const JsonData&>(data), idPadWithGroup));
}

}  // namespace dp
