#pragma once

namespace dp {

// The five ripple patterns a touch can send over its neighbours.
enum class AnimTouch { blow = 0, x = 1, twolines = 2, plus = 3, arround = 4 };

inline constexpr int kAnimTouchCount = 5;

}  // namespace dp
