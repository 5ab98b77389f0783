/*
 * Stores pixels as RGBA bytes, hands them out as float colours, and turns PNG or JPEG data into
 * such an image. LoadImageFile checks the size on disk, reads the bytes and passes them to
 * DecodeImage, which picks a codec by the leading bytes. Pixel reads and writes share one layout,
 * four bytes a pixel and row after row, so a pixel starts at byte (y * width + x) * 4.
 */
#include "services/image/image.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "services/image/image_codecs.h"

namespace dp {
namespace {

// Clamping first makes a channel outside 0 to 1 saturate instead of wrapping in the byte. Rounding
// sends 0.5 (127.5) to 128.
std::uint8_t ToByte(float channel) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255.0f));
}

float Lerp(float a, float b, float t) { return (1.0f - t) * a + t * b; }

}  // namespace

Image Image::Blank(int width, int height, Color fill) {
  Image image;
  if (width <= 0 || height <= 0) return image;
  image.width = width;
  image.height = height;
  // Widened before the multiplication, so the product is not computed in int, where a large image
  // would overflow.
  image.rgba.resize(std::size_t(width) * height * 4);
  const std::uint8_t pixel[4] = {ToByte(fill.r), ToByte(fill.g), ToByte(fill.b), ToByte(fill.a)};
  for (std::size_t i = 0; i < image.rgba.size(); i += 4) std::copy(pixel, pixel + 4, image.rgba.begin() + i);
  return image;
}

Color Image::GetPixel(int x, int y) const {
  // Outside the image a read gives transparent black; SetPixel drops the write.
  if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
  const std::uint8_t* p = rgba.data() + (std::size_t(y) * width + x) * 4;
  return Color::FromBytes(p[0], p[1], p[2], p[3]);
}

void Image::SetPixel(int x, int y, Color color) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  std::uint8_t* p = rgba.data() + (std::size_t(y) * width + x) * 4;
  p[0] = ToByte(color.r);
  p[1] = ToByte(color.g);
  p[2] = ToByte(color.b);
  p[3] = ToByte(color.a);
}

// With width 4, u = 0.375 gives x = 1.5, so columns 1 and 2 count half each. At u = 1, x is 4 and
// both columns clamp to 3.
Color Image::SampleBilinear(float u, float v) const {
  if (IsEmpty()) return {0, 0, 0, 0};
  const float x = u * width;
  const float y = v * height;
  const float fx0 = std::floor(x);
  const float fy0 = std::floor(y);
  const float tx = x - fx0;
  const float ty = y - fy0;
  // Clamps as float before the cast, since a float beyond the range of int has no defined
  // conversion. Past an edge both neighbours become the same pixel, so the weight no longer
  // matters.
  auto clampX = [this](float value) { return static_cast<int>(std::clamp(value, 0.0f, float(width - 1))); };
  auto clampY = [this](float value) { return static_cast<int>(std::clamp(value, 0.0f, float(height - 1))); };
  const int x0 = clampX(fx0), x1 = clampX(fx0 + 1);
  const int y0 = clampY(fy0), y1 = clampY(fy0 + 1);
  const Color a = GetPixel(x0, y0), b = GetPixel(x1, y0), c = GetPixel(x0, y1), d = GetPixel(x1, y1);
  auto mix = [&](float Color::*channel) {
    return Lerp(Lerp(a.*channel, b.*channel, tx), Lerp(c.*channel, d.*channel, tx), ty);
  };
  return {mix(&Color::r), mix(&Color::g), mix(&Color::b), mix(&Color::a)};
}

Result<Image> DecodeImage(std::span<const std::uint8_t> bytes, const ImageLimits& limits) {
  if (image_codecs::IsPng(bytes)) return image_codecs::DecodePng(bytes, limits);
  if (image_codecs::IsJpeg(bytes)) return image_codecs::DecodeJpeg(bytes, limits);
  return Fail("not a PNG or JPEG image (" + std::to_string(bytes.size()) + " bytes)");
}

Result<Image> LoadImageFile(const std::string& path, const ImageLimits& limits) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error) return Fail("Image " + path + ": " + error.message());
  if (size > limits.maxFileBytes) {
    return Fail("Image " + path + ": " + std::to_string(size) + " bytes is over the limit of " +
                std::to_string(limits.maxFileBytes));
  }
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes(size);
  // A read that ends before size bytes sets the fail bit, so a file that shrank after the size
  // query is refused.
  if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size))) {
    return Fail("Image " + path + ": cannot be read");
  }
  auto image = DecodeImage(bytes, limits);
  // The codecs see only bytes, so the path is added to their message here.
  if (!image) return Fail("Image " + path + ": " + image.error().message);
  return image;
}

Result<std::vector<std::uint8_t>> EncodePng(const Image& image) { return image_codecs::EncodePngBytes(image); }

}  // namespace dp
