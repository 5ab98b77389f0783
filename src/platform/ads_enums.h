#pragma once

#include <cstdint>
#include <string_view>

namespace dp {

// The enumerations of the ads component. Across the bridge a value travels as
// its name ("BAWAH_TENGAH"), except GameOrientation, which travels as a number.

enum class TypeBanner : std::int32_t { BANNER = 0, SMART_BANNER = 1, MEDIUM_BANNER = 2 };

enum class BannerPosition : std::int32_t {
  ATAS_FULL = 0,
  BAWAH_FULL = 1,
  ATAS_KIRI = 2,
  ATAS_TENGAH = 3,
  ATAS_KANAN = 4,
  BAWAH_KIRI = 5,
  BAWAH_TENGAH = 6,
  BAWAH_KANAN = 7,
};

enum class GameOrientation : std::int32_t { POTRAIT = 0, LANDSCAPE = 1 };

constexpr std::string_view NameOf(TypeBanner size) {
  switch (size) {
    case TypeBanner::BANNER:
      return "BANNER";
    case TypeBanner::SMART_BANNER:
      return "SMART_BANNER";
    case TypeBanner::MEDIUM_BANNER:
      return "MEDIUM_BANNER";
  }
  return "";
}

constexpr std::string_view NameOf(BannerPosition position) {
  switch (position) {
    case BannerPosition::ATAS_FULL:
      return "ATAS_FULL";
    case BannerPosition::BAWAH_FULL:
      return "BAWAH_FULL";
    case BannerPosition::ATAS_KIRI:
      return "ATAS_KIRI";
    case BannerPosition::ATAS_TENGAH:
      return "ATAS_TENGAH";
    case BannerPosition::ATAS_KANAN:
      return "ATAS_KANAN";
    case BannerPosition::BAWAH_KIRI:
      return "BAWAH_KIRI";
    case BannerPosition::BAWAH_TENGAH:
      return "BAWAH_TENGAH";
    case BannerPosition::BAWAH_KANAN:
      return "BAWAH_KANAN";
  }
  return "";
}

constexpr std::string_view NameOf(GameOrientation orientation) {
  return orientation == GameOrientation::LANDSCAPE ? "LANDSCAPE" : "POTRAIT";
}

// The number the Java side expects for an orientation: its own constants
// start at 1.
constexpr int JavaNumberOf(GameOrientation orientation) { return orientation == GameOrientation::LANDSCAPE ? 2 : 1; }

}  // namespace dp
