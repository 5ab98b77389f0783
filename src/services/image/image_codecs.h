#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "services/image/image.h"
#include "services/result.h"

// The decoders behind DecodeImage, one per format. Any thread; each call owns
// its own library state.
namespace dp::image_codecs {

bool IsPng(std::span<const std::uint8_t> bytes);
bool IsJpeg(std::span<const std::uint8_t> bytes);

Result<Image> DecodePng(std::span<const std::uint8_t> bytes, const ImageLimits& limits);
Result<Image> DecodeJpeg(std::span<const std::uint8_t> bytes, const ImageLimits& limits);
Result<std::vector<std::uint8_t>> EncodePngBytes(const Image& image);

}  // namespace dp::image_codecs
