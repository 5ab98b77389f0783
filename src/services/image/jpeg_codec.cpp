#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>

// jpeglib.h wants FILE and size_t declared first.
#include <jpeglib.h>

#include "services/image/image_codecs.h"

namespace dp::image_codecs {
namespace {

// libjpeg reports errors by calling error_exit, which must not return. We jump
// back to DecodeJpegProtected; nothing between the setjmp and the jump owns a
// C++ object, so the jump skips no destructor.
struct JpegErrors {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void OnJpegError(j_common_ptr info) {
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  (*info->err->format_message)(info, errors->message);
  std::longjmp(errors->jump, 1);
}

// Corrupt or truncated data only raises warnings (libjpeg pads the missing
// rows with grey): treat them as errors so a damaged file is refused.
void OnJpegMessage(j_common_ptr info, int level) {
  if (level < 0) OnJpegError(info);
}

enum class JpegOutcome { Decoded, LibraryError, OverLimit };

// Plain data only in this frame and the ones libjpeg calls back from.
JpegOutcome DecodeJpegProtected(jpeg_decompress_struct* info, JpegErrors* errors, const std::uint8_t* data,
                                std::size_t size, std::size_t maxPixels, Image* out) {
  if (setjmp(errors->jump)) return JpegOutcome::LibraryError;
  jpeg_create_decompress(info);
  jpeg_mem_src(info, data, static_cast<unsigned long>(size));
  jpeg_read_header(info, TRUE);
  const std::uint64_t pixels = std::uint64_t{info->image_width} * info->image_height;
  out->width = static_cast<int>(info->image_width);
  out->height = static_cast<int>(info->image_height);
  if (pixels == 0 || pixels > maxPixels) return JpegOutcome::OverLimit;
  info->out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(info);
  const std::size_t stride = std::size_t(info->output_width) * 4;
  out->rgba.resize(stride * info->output_height);
  while (info->output_scanline < info->output_height) {
    JSAMPROW row = out->rgba.data() + stride * info->output_scanline;
    jpeg_read_scanlines(info, &row, 1);
  }
  jpeg_finish_decompress(info);
  return JpegOutcome::Decoded;
}

}  // namespace

bool IsJpeg(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

Result<Image> DecodeJpeg(std::span<const std::uint8_t> bytes, const ImageLimits& limits) {
  jpeg_decompress_struct info{};
  JpegErrors errors{};
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = OnJpegError;
  errors.base.emit_message = OnJpegMessage;
  Image image;
  const JpegOutcome outcome = DecodeJpegProtected(&info, &errors, bytes.data(), bytes.size(), limits.maxPixels, &image);
  jpeg_destroy_decompress(&info);
  switch (outcome) {
    case JpegOutcome::Decoded:
      return image;
    case JpegOutcome::OverLimit:
      return Fail("JPEG of " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                  " pixels is over the limit of " + std::to_string(limits.maxPixels) + " pixels");
    case JpegOutcome::LibraryError:
      break;
  }
  return Fail(std::string("JPEG data corrupt: ") + errors.message);
}

}  // namespace dp::image_codecs
