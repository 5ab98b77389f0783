#pragma once

#include <optional>
#include <string_view>

namespace dp {

// A pad's skin index, the "color" of its kit document entry. A kit's own skin
// image for an index is its name + ".png" (SkinPad_1.png for 0).
enum class SkinPad { SkinPad_1, SkinPad_2, SkinPad_3, SkinPad_4, SkinPad_5, SkinPad_6, SkinPad_7, SkinPad_8 };

inline constexpr int kSkinPadCount = 8;

// "SkinPad_1" … "SkinPad_8".
std::string_view SkinPadName(SkinPad skin);
std::optional<SkinPad> SkinPadFromName(std::string_view name);
// The skin a stored colour shows: values outside 0..7 show skin 0.
SkinPad SkinPadFromColor(int color);

}  // namespace dp
