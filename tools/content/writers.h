#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "content/dsp.h"
#include "services/result.h"

// Writing the generated files. Any thread may call these; each writes its own file.
namespace dp::content {

// Mono, 16-bit PCM, 44100 Hz.
Status WriteWav(const std::filesystem::path& path, const Samples& samples);
// Stereo Ogg Vorbis, 44100 Hz; interleaved holds left/right pairs.
Status WriteOgg(const std::filesystem::path& path, const std::vector<float>& interleaved, double quality);
// 8-bit RGBA rows, top row first.
Status WritePng(const std::filesystem::path& path, int width, int height, const std::vector<uint8_t>& rgba);
Status WriteBytes(const std::filesystem::path& path, std::span<const uint8_t> bytes);
Status WriteText(const std::filesystem::path& path, std::string_view text);

}  // namespace dp::content
