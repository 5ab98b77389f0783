/*
 * Checks encoding, decoding and pixel access on images made in memory. Gradient supplies known
 * pixels, MakeJpeg produces JPEG bytes directly with libjpeg, and WithPngSize forges a PNG header.
 * These bytes go through DecodeImage, or through LoadImageFile by way of a temporary folder, and
 * the result is compared with the source pixels. Bad input has to come back as an error with a
 * message. The sampling tests work on Image alone, without a codec.
 */
#include "services/image/image.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <jpeglib.h>

namespace dp {
namespace {

// A small image with a different colour in every pixel, so a row or channel
// mix-up shows.
Image Gradient(int width, int height) {
  Image image = Image::Blank(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Red and blue follow x, green and alpha follow y: pixel (1, 2) is (40, 80, 190, 195). From
      // x or y = 7 on, the factor 40 passes 255 and the cast wraps, so 280 becomes 24.
      image.SetPixel(x, y,
                     Color::FromBytes(std::uint8_t(x * 40), std::uint8_t(y * 40), std::uint8_t(200 - x * 10),
                                      std::uint8_t(255 - y * 30)));
    }
  }
  return image;
}

std::vector<std::uint8_t> MakeJpeg(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  // The error handler has to be in place before jpeg_create_compress, which already reports
  // through it.
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // With a null buffer libjpeg allocates the memory itself and enlarges it as needed; the caller
  // has to free it.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // The defaults are chosen from in_color_space, so that must be set before this call.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  // One row serves for the whole picture, as every line has the same colour.
  std::vector<std::uint8_t> row(std::size_t(width) * 3);
  for (int x = 0; x < width; ++x) {
    row[x * 3] = r;
    row[x * 3 + 1] = g;
    row[x * 3 + 2] = b;
  }
  // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
  while (info.next_scanline < info.image_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  // Flushes the rest of the data and stores the final buffer and size, so both may be read only
  // after it.
  jpeg_finish_compress(&info);
  std::vector<std::uint8_t> out(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  // jpeg_destroy_compress does not release the output buffer, which came from malloc.
  std::free(buffer);
  return out;
}

// The CRC-32 that PNG chunks use, computed bit by bit: it starts with all bits set, takes the low
// bit first and is inverted at the end.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // 0 - (crc & 1) is all ones if the low bit is set and zero otherwise, so the polynomial is
    // applied only for a set bit, without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// PNG stores numbers with the highest byte first: 30000 (0x7530) becomes 00 00 75 30.
void PutBigEndian(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = std::uint8_t(value >> (24 - 8 * i));
}

// Rewrites the width and height of a PNG's header chunk (with a valid CRC), so
// the file claims a size its pixel data never had.
std::vector<std::uint8_t> WithPngSize(std::vector<std::uint8_t> png, std::uint32_t width, std::uint32_t height) {
  // The signature (8 bytes), chunk length (4) and chunk type (4) put the width at 16 and the
  // height at 20. The checksum at 29 covers type and data, 4 + 13 = 17 bytes from 12, so it is
  // computed after both sizes are written.
  PutBigEndian(&png[16], width);
  PutBigEndian(&png[20], height);
  PutBigEndian(&png[29], Crc32(&png[12], 17));
  return png;
}

TEST(ImageCodec, PngRoundTripKeepsEveryPixel) {
  // Width and height differ, so a decoder that swaps them is noticed.
  const Image original = Gradient(5, 3);
  auto png = EncodePng(original);
  ASSERT_TRUE(png) << png.error().message;
  auto decoded = DecodeImage(*png);
  ASSERT_TRUE(decoded) << decoded.error().message;
  EXPECT_EQ(decoded->width, 5);
  EXPECT_EQ(decoded->height, 3);
  EXPECT_EQ(decoded->rgba, original.rgba);
}

TEST(ImageCodec, LoadsPngAndJpegFilesFromDisk) {
  // The process number keeps test programs that run at the same time out of each other's folder.
  const auto folder = std::filesystem::temp_directory_path() / ("dp_image_test_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  auto write = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before its path is returned.
    std::ofstream(folder / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return (folder / name).string();
  };
  const auto pngPath = write("a.png", *EncodePng(Gradient(4, 4)));
  const auto jpegPath = write("b.jpg", MakeJpeg(16, 8, 200, 40, 90));

  auto png = LoadImageFile(pngPath);
  ASSERT_TRUE(png) << png.error().message;
  EXPECT_EQ(png->rgba, Gradient(4, 4).rgba);

  auto jpeg = LoadImageFile(jpegPath);
  ASSERT_TRUE(jpeg) << jpeg.error().message;
  ASSERT_EQ(jpeg->width, 16);
  ASSERT_EQ(jpeg->height, 8);
  // Lossy, but a flat colour comes back within a few steps and fully opaque.
  const Color c = jpeg->GetPixel(7, 3);
  EXPECT_NEAR(c.r * 255, 200, 4);
  EXPECT_NEAR(c.g * 255, 40, 4);
  EXPECT_NEAR(c.b * 255, 90, 4);
  // JPEG has no alpha channel, so the decoder has to supply full opacity.
  EXPECT_EQ(c.a, 1.0f);

  auto missing = LoadImageFile((folder / "none.png").string());
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().message.find("none.png"), std::string::npos);
  std::filesystem::remove_all(folder);
}

TEST(ImageCodec, OversizeHeaderIsRefusedBeforeDecoding) {
  // 30000 × 30000 would need 3.6 GB: refusing it from the header is the only
  // way not to allocate it.
  auto png = DecodeImage(WithPngSize(*EncodePng(Gradient(2, 2)), 30000, 30000));
  ASSERT_FALSE(png);
  EXPECT_NE(png.error().message.find("over the limit"), std::string::npos) << png.error().message;

  // 64 × 32 is 2048 pixels, above the 1000 allowed here, and the message has to name the size that
  // was refused.
  auto jpeg = DecodeImage(MakeJpeg(64, 32, 1, 2, 3), ImageLimits{.maxPixels = 1000});
  ASSERT_FALSE(jpeg);
  EXPECT_NE(jpeg.error().message.find("64x32"), std::string::npos) << jpeg.error().message;
}

TEST(ImageCodec, DamagedDataIsRefusedWithAnError) {
  const auto png = *EncodePng(Gradient(8, 8));
  const auto jpeg = MakeJpeg(32, 32, 10, 20, 30);
  // Takes the bytes by value, so the good image stays intact for the other cases. XOR with a
  // nonzero value is certain to change the byte.
  auto flipped = [](std::vector<std::uint8_t> bytes, std::size_t at) {
    bytes[at] ^= 0x5A;
    return bytes;
  };
  // A PNG starts with an 8-byte signature and ends with a 12-byte IEND chunk. Keeping 8 bytes
  // therefore leaves the signature alone, and a spot 20 bytes from the end lies before the closing
  // chunk.
  auto cut = [](const std::vector<std::uint8_t>& bytes, std::size_t keep) {
    return std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + keep);
  };
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"not an image", {'h', 'e', 'l', 'l', 'o'}},
      {"png signature only", cut(png, 8)},
      {"png cut in the pixel data", cut(png, png.size() - 20)},
      {"png pixel data flipped", flipped(png, png.size() - 20)},
      {"jpeg cut after the header", cut(jpeg, jpeg.size() / 2)},
      {"jpeg markers only", cut(jpeg, 4)},
  };
  for (const auto& c : cases) {
    auto result = DecodeImage(c.bytes);
    EXPECT_FALSE(result) << c.name;
    if (!result) {
      EXPECT_FALSE(result.error().message.empty()) << c.name;
    }
  }
}

TEST(ImageSampling, BilinearHitsPixelsAtTheirLeftTopEdge) {
  const Image image = Gradient(4, 4);
  const struct {
    float u, v;
    int x, y;
  } hits[] = {{0, 0, 0, 0}, {0.5f, 0, 2, 0}, {0, 0.5f, 0, 2}, {0.5f, 0.5f, 2, 2}, {1.5f, 2.0f, 3, 3}};
  // The coordinate times the size gives the pixel: 0.5 × 4 = 2. For 1.5 the result 6 is held at
  // the last pixel, 3, rather than repeating the image.
  for (const auto& h : hits) {
    EXPECT_EQ(image.SampleBilinear(h.u, h.v), image.GetPixel(h.x, h.y)) << h.u << "," << h.v;
  }
  // Halfway between pixel 0 and 1 of row 0: the mean of the two.
  const Color mid = image.SampleBilinear(0.125f, 0);
  const Color p0 = image.GetPixel(0, 0), p1 = image.GetPixel(1, 0);
  // 0.125 × 4 = 0.5, so both pixels weigh the same: red 0 and 40 give 20, blue 200 and 190 give
  // 195, each over 255.
  EXPECT_FLOAT_EQ(mid.r, (p0.r + p1.r) / 2);
  EXPECT_FLOAT_EQ(mid.b, (p0.b + p1.b) / 2);
  // Past the last pixel the edge holds instead of wrapping or reading beyond.
  EXPECT_EQ(image.SampleBilinear(0.99f, 0), image.GetPixel(3, 0));
}

TEST(ImageSampling, PixelsOutsideTheImageAreIgnored) {
  Image image = Image::Blank(2, 2, Color::FromBytes(1, 2, 3, 4));
  // Each axis has to be checked by itself. Stored row by row, (2, 0) would be index 2 and (-1, 1)
  // index 1, both inside the four pixels, so a check of the index alone would overwrite a
  // neighbour.
  image.SetPixel(2, 0, {1, 1, 1, 1});
  image.SetPixel(-1, 1, {1, 1, 1, 1});
  EXPECT_EQ(image.rgba, Image::Blank(2, 2, Color::FromBytes(1, 2, 3, 4)).rgba);
  // Reading outside gives transparent black instead of an error.
  EXPECT_EQ(image.GetPixel(5, 5), (Color{0, 0, 0, 0}));
  EXPECT_TRUE(Image::Blank(0, 3).IsEmpty());
}

}  // namespace
}  // namespace dp
