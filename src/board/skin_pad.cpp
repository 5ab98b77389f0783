/*
 * Translates skin indices to names and back through one table, and turns stored colours into valid
 * skins.
 */
#include "board/skin_pad.h"

#include <array>

namespace dp {
namespace {

// Indexed by the enum value, so the order must match SkinPad.
constexpr std::array<std::string_view, kSkinPadCount> kSkinNames = {"SkinPad_1", "SkinPad_2", "SkinPad_3", "SkinPad_4",
                                                                    "SkinPad_5", "SkinPad_6", "SkinPad_7", "SkinPad_8"};

}  // namespace

std::string_view SkinPadName(SkinPad skin) { return kSkinNames[static_cast<int>(skin)]; }

std::optional<SkinPad> SkinPadFromName(std::string_view name) {
  for (int i = 0; i < kSkinPadCount; ++i) {
    if (kSkinNames[i] == name) return static_cast<SkinPad>(i);
  }
  return std::nullopt;
}

// 7 gives SkinPad_8, while 8 and -1 both fall back to SkinPad_1, so the result is a valid index
// for SkinPadName.
SkinPad SkinPadFromColor(int color) {
  return color >= 0 && color < kSkinPadCount ? static_cast<SkinPad>(color) : SkinPad::SkinPad_1;
}

}  // namespace dp
