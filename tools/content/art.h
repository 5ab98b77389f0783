#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The generated images: pad skins, number images, icons and ad placeholders,
// as 8-bit RGBA rows. Text is drawn with the system's DejaVu Sans Bold; any
// thread may call these (text drawing takes a lock of its own).
namespace dp::content {

inline constexpr int kSkinSize = 256;
inline constexpr int kNumberSize = 128;
inline constexpr int kIconSize = 256;

std::vector<uint8_t> SkinImage(int index);
std::vector<uint8_t> FlashImage();
std::vector<uint8_t> NumberImage(int number);
std::vector<uint8_t> KitIcon(double hue, const std::string& text);
std::vector<uint8_t> PackIcon(double hue, const std::string& text);
// The program's icon for the desktop's application menu, size × size pixels.
std::vector<uint8_t> AppIcon(int size);
std::vector<uint8_t> AdImage(int width, int height, const std::string& title, const std::string& caption);

// Hue (degrees) of skin index 0..7: red, orange, yellow, green, cyan, blue, purple, pink.
double SkinHue(int index);

// Releases the font library; call once when every image is drawn.
void ShutdownText();

}  // namespace dp::content
