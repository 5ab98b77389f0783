#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kits/kit_user.h"
#include "services/result.h"

namespace dp {

// {"kits": [...]}, as stored and as served.
struct ListKitUser {
  std::vector<KitUser> kits;

  // Refuses text that does not parse, is not an object or has no "kits"
  // array; entries of the array that are not objects are left out.
  static Result<ListKitUser> Parse(std::string_view text);
  // Compact, keys in record order.
  std::string ToJson() const;
};

}  // namespace dp
