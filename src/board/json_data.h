#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "board/pads1.h"
#include "board/pads2.h"
#include "services/result.h"

namespace dp {

// The kit document "kit.txt" at the top of every kit folder: the kit's name
// and links and the settings of its two pad groups.
struct JsonData {
  std::string id;
  std::string name;
  std::string author;
  std::string youtube;   // empty: none
  std::string facebook;  // empty: none
  std::optional<Pads1> pads_1;
  std::optional<Pads2> pads_2;

  // Keys in any order, unknown keys ignored, missing ones absent (text
  // empty, numbers 0, flags false, groups and entries absent). Text that does
  // not parse, or is not one object, gives the parser's message.
  static Result<JsonData> Parse(std::string_view text);
  // Compact, keys in the order of the fields above; absent groups and entries
  // are left out.
  std::string ToJson() const;
  // A parsed document is usable when it has at least one pad group.
  bool IsUsable() const { return pads_1.has_value() || pads_2.has_value(); }

  friend bool operator==(const JsonData&, const JsonData&) = default;
};

}  // namespace dp
