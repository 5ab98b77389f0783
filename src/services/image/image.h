#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "services/image/color.h"
#include "services/result.h"

namespace dp {

// Limits checked from the header, before any pixel is decoded.
struct ImageLimits {
  std::size_t maxPixels = 4096u * 4096u;  // width × height
  std::size_t maxFileBytes = 64u << 20;   // LoadImageFile refuses bigger files unread
};

// An RGBA image, 8 bits a channel, rows from the top. Plain data: any thread.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes

  static Image Blank(int width, int height, Color fill = {0, 0, 0, 0});
  bool IsEmpty() const { return width <= 0 || height <= 0; }
  Color GetPixel(int x, int y) const;
  void SetPixel(int x, int y, Color color);
  // Bilinear sample at normalised (u, v): u = 0 is the left edge of pixel 0,
  // no half-pixel offset; coordinates past the edge clamp to the edge pixels.
  Color SampleBilinear(float u, float v) const;
};

// PNG or JPEG, told apart by their first bytes (libpng, libjpeg-turbo).
Result<Image> DecodeImage(std::span<const std::uint8_t> bytes, const ImageLimits& limits = {});
Result<Image> LoadImageFile(const std::string& path, const ImageLimits& limits = {});
Result<std::vector<std::uint8_t>> EncodePng(const Image& image);

}  // namespace dp
