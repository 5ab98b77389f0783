#pragma once

#include "board/pad_group.h"

namespace dp {

// The pad entries of group "pads_1".
struct Pads1 : PadGroup {
  friend bool operator==(const Pads1&, const Pads1&) = default;
};

}  // namespace dp
