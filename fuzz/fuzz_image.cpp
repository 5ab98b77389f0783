// The PNG and JPEG decoders over any bytes: what they accept has exactly the
// pixels its size says, within the caps.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "services/image/image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const dp::ImageLimits limits{.maxPixels = 1024u * 1024u, .maxFileBytes = 1u << 20};
  auto image = dp::DecodeImage(std::span(data, size), limits);
  if (!image) return 0;
  const auto pixels = static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height);
  if (image->width <= 0 || image->height <= 0 || pixels > limits.maxPixels || image->rgba.size() != pixels * 4) {
    std::abort();
  }
  return 0;
}
