/*
 * Recognises, decodes and encodes PNG data through libpng's png_image calls, with 8-bit RGBA as
 * the pixel layout on our side. Decoding reads the header, checks its dimensions against the
 * limits, and only then allocates and fills the pixels. Encoding asks for the output size first
 * and writes second. When a libpng call returns 0, the text it left in the header's message goes
 * into the returned error.
 */
#include <png.h>

#include <cstring>
#include <memory>
#include <string>

#include "services/image/image_codecs.h"

// libpng's simplified API keeps its setjmp/longjmp inside the library and hands
// back a message, so no C++ object of ours is ever jumped over.
namespace dp::image_codecs {
namespace {

// Releases what libpng hangs on the png_image, not the struct itself, which is a local of the
// caller.
struct PngImageFree {
  void operator()(png_image* image) const { png_image_free(image); }
};

}  // namespace

bool IsPng(std::span<const std::uint8_t> bytes) {
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // The size is tested first, so memcmp does not read past a shorter buffer.
  return bytes.size() >= sizeof kSignature && std::memcmp(bytes.data(), kSignature, sizeof kSignature) == 0;
}

Result<Image> DecodePng(std::span<const std::uint8_t> bytes, const ImageLimits& limits) {
  png_image header{};
  header.version = PNG_IMAGE_VERSION;
  // Frees whatever begin_read left behind when we stop before finish_read.
  std::unique_ptr<png_image, PngImageFree> guard(&header);
  if (!png_image_begin_read_from_memory(&header, bytes.data(), bytes.size())) {
    return Fail(std::string("PNG header unreadable: ") + header.message);
  }
  // Multiplied in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and pass the limit.
  const std::uint64_t pixels = std::uint64_t{header.width} * header.height;
  if (header.width == 0 || header.height == 0 || pixels > limits.maxPixels) {
    return Fail("PNG of " + std::to_string(header.width) + "x" + std::to_string(header.height) +
                " pixels is over the limit of " + std::to_string(limits.maxPixels) + " pixels");
  }
  // Asks libpng to convert whatever the file holds to RGBA. It must be set before PNG_IMAGE_SIZE,
  // which derives the buffer size from it.
  header.format = PNG_FORMAT_RGBA;
  Image image;
  image.width = static_cast<int>(header.width);
  image.height = static_cast<int>(header.height);
  image.rgba.resize(PNG_IMAGE_SIZE(header));
  // finish_read releases the library state itself, success or not.
  const int finished = png_image_finish_read(&header, nullptr, image.rgba.data(), 0, nullptr);
  guard.release();
  if (!finished) return Fail(std::string("PNG data corrupt: ") + header.message);
  return image;
}

Result<std::vector<std::uint8_t>> EncodePngBytes(const Image& image) {
  if (image.IsEmpty()) return Fail("PNG encode: image is empty");
  // The fields are public and can disagree. libpng goes by width and height alone, so a buffer
  // under 16 bytes for a 2x2 image would be read past its end.
  if (image.rgba.size() != std::size_t(image.width) * image.height * 4) {
    return Fail("PNG encode: " + std::to_string(image.rgba.size()) + " bytes do not fit " +
                std::to_string(image.width) + "x" + std::to_string(image.height) + " RGBA");
  }
  png_image header{};
  header.version = PNG_IMAGE_VERSION;
  header.width = static_cast<png_uint_32>(image.width);
  header.height = static_cast<png_uint_32>(image.height);
  header.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // A macro that takes the addresses itself, hence no &. It stores the needed length in size.
  if (!png_image_write_get_memory_size(header, size, 0, image.rgba.data(), 0, nullptr)) {
    return Fail(std::string("PNG encode failed: ") + header.message);
  }
  std::vector<std::uint8_t> out(size);
  if (!png_image_write_to_memory(&header, out.data(), &size, 0, image.rgba.data(), 0, nullptr)) {
    return Fail(std::string("PNG encode failed: ") + header.message);
  }
  out.resize(size);
  return out;
}

}  // namespace dp::image_codecs
