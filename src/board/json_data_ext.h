#pragma once

#include <string_view>

#include "board/json_data.h"

namespace dp {

// Lookups of one pad entry in a kit document. They return the live entry, so
// a caller that changes it changes the document (and then writes it back),
// or nullptr. Every comparison is exact and case-sensitive.
class JsonDataExt {
 public:
  // By position name and group name: "pads_1" selects group 1, any other
  // group text selects group 2.
  static JsonItemPad* GetPad(JsonData& data, std::string_view idPad, std::string_view idGroup);
  // By combined id ("pads_2_b3"): a text containing "pads_1" selects group 1,
  // any other group 2; the position is the text without the group + "_".
  static JsonItemPad* GetPad(JsonData& data, std::string_view idPadWithGroup);

  static const JsonItemPad* GetPad(const JsonData& data, std::string_view idPad, std::string_view idGroup);
  static const JsonItemPad* GetPad(const JsonData& data, std::string_view idPadWithGroup);
};

}  // namespace dp
