/*
 * Translates between pad positions and their names through one table.
 */
#include "board/pad.h"

namespace dp {
namespace {

// Indexed by the enum value, so the order must match Pad.
constexpr std::array<std::string_view, kPadCount> kPadNames = {"a0", "a1", "a2", "a3", "a4", "b0", "b1", "b2",
                                                               "b3", "b4", "c0", "c1", "c2", "c3", "c4"};

}  // namespace

// No range check: the value must be a declared position.
std::string_view PadName(Pad pad) { return kPadNames[static_cast<int>(pad)]; }

std::optional<Pad> PadFromName(std::string_view name) {
  for (int i = 0; i < kPadCount; ++i) {
    if (kPadNames[i] == name) return static_cast<Pad>(i);
  }
  return std::nullopt;
}

}  // namespace dp
