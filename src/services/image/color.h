#pragma once

#include <cstdint>

namespace dp {

// A colour with channels from 0 to 1, as tints and pixels are given. Plain
// data: any thread.
struct Color {
  float r = 1, g = 1, b = 1, a = 1;

  static constexpr Color FromBytes(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
  }
  friend bool operator==(const Color&, const Color&) = default;
};

}  // namespace dp
