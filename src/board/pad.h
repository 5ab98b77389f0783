#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace dp {

// The fifteen positions of a pad group: row a above b above c, column 0
// leftmost. The values are stored (number images, recordings), so they stay.
enum class Pad { a0, a1, a2, a3, a4, b0, b1, b2, b3, b4, c0, c1, c2, c3, c4 };

inline constexpr int kPadCount = 15;
inline constexpr std::array<Pad, kPadCount> kAllPads = {Pad::a0, Pad::a1, Pad::a2, Pad::a3, Pad::a4,
                                                        Pad::b0, Pad::b1, Pad::b2, Pad::b3, Pad::b4,
                                                        Pad::c0, Pad::c1, Pad::c2, Pad::c3, Pad::c4};

// The names of the two pad groups; a pad's combined id is group + "_" + position.
inline constexpr std::string_view kPadsGroup1 = "pads_1";
inline constexpr std::string_view kPadsGroup2 = "pads_2";

// "a0" … "c4".
std::string_view PadName(Pad pad);
// The position of an exact, case-sensitive name; nothing for any other text.
std::optional<Pad> PadFromName(std::string_view name);

}  // namespace dp
