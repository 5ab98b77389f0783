#pragma once

#include "board/pad_group.h"

namespace dp {

// The pad entries of group "pads_2".
struct Pads2 : PadGroup {
  friend bool operator==(const Pads2&, const Pads2&) = default;
};

}  // namespace dp
