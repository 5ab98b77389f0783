/*
 * Writes audio, images and raw bytes to disk, creating the parent folder first and returning
 * failures as a Status that names the path. The two audio writers share OpenForWrite, whose handle
 * closes the file on every return path. Text goes through WriteBytes unchanged. No state is kept
 * between calls.
 */
#include "content/writers.h"

#include <sndfile.h>
#include <stb_image_write.h>

#include <algorithm>
#include <fstream>
#include <memory>

namespace dp::content {
namespace {

struct SndfileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndfileHandle = std::unique_ptr<SNDFILE, SndfileCloser>;

Status MakeParent(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  // Tests the error code, not the return value, which is also false when the folder already
  // exists.
  if (error) return Fail("cannot create folder " + path.parent_path().string() + ": " + error.message());
  return {};
}

Result<SndfileHandle> OpenForWrite(const std::filesystem::path& path, int format, int channels) {
  if (auto made = MakeParent(path); !made) return std::unexpected(made.error());
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = channels;
  info.format = format;
  SndfileHandle file(sf_open(path.c_str(), SFM_WRITE, &info));
  // With no handle to ask, sf_strerror(nullptr) reports why the last open failed.
  if (!file) return Fail("cannot write " + path.string() + ": " + sf_strerror(nullptr));
  // Without clipping, libsndfile wraps samples past full scale around.
  sf_command(file.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
  return file;
}

}  // namespace

Status WriteWav(const std::filesystem::path& path, const Samples& samples) {
  auto file = OpenForWrite(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1);
  if (!file) return std::unexpected(file.error());
  auto frames = static_cast<sf_count_t>(samples.size());
  if (sf_writef_float(file->get(), samples.data(), frames) != frames) return Fail("short write to " + path.string());
  return {};
}

Status WriteOgg(const std::filesystem::path& path, const std::vector<float>& interleaved, double quality) {
  auto file = OpenForWrite(path, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2);
  if (!file) return std::unexpected(file.error());
  // Has to come before the first write, as the encoder is set up with the quality it knows by
  // then.
  sf_command(file->get(), SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof(quality));
  // libvorbis overflows its stack on one very large write: feed it in chunks.
  constexpr size_t kChunkFrames = 32768;
  // A frame is one left/right pair. 100000 frames go out as three chunks of 32768 and a last one
  // of 1696.
  size_t frames = interleaved.size() / 2;
  for (size_t start = 0; start < frames; start += kChunkFrames) {
    auto count = static_cast<sf_count_t>(std::min(kChunkFrames, frames - start));
    if (sf_writef_float(file->get(), interleaved.data() + start * 2, count) != count)
      return Fail("short write to " + path.string());
  }
  return {};
}

Status WritePng(const std::filesystem::path& path, int width, int height, const std::vector<uint8_t>& rgba) {
  if (auto made = MakeParent(path); !made) return made;
  // The encoder reads width * height * 4 bytes with no size of its own to check, so a short buffer
  // must be stopped here.
  if (rgba.size() != static_cast<size_t>(width) * height * 4) return Fail("image size mismatch for " + path.string());
  if (stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4) == 0)
    return Fail("cannot write " + path.string());
  return {};
}

Status WriteBytes(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  if (auto made = MakeParent(path); !made) return made;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed open also leaves the stream in a failed state and turns the write into a no-op, so
  // one test covers both.
  if (!out) return Fail("cannot write " + path.string());
  return {};
}

Status WriteText(const std::filesystem::path& path, std::string_view text) {
  return WriteBytes(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace dp::content
