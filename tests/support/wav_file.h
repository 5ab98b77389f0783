#pragma once

// Reads what the tests capture or render: a sound file's samples as floats.
#include <sndfile.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace dp {

// Every channel of the file at path, deinterleaved; empty when it does not
// open.
inline std::vector<std::vector<float>> ReadChannels(const std::string& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) return {};
  std::vector<float> frames(static_cast<std::size_t>(info.frames * info.channels));
  sf_readf_float(file, frames.data(), info.frames);
  sf_close(file);
  std::vector<std::vector<float>> channels(static_cast<std::size_t>(info.channels),
                                           std::vector<float>(static_cast<std::size_t>(info.frames)));
  for (std::size_t i = 0; i < static_cast<std::size_t>(info.frames); ++i)
    for (std::size_t c = 0; c < channels.size(); ++c) channels[c][i] = frames[i * channels.size() + c];
  return channels;
}

// The first channel of the file at path, one float a frame; empty when it does
// not open.
inline std::vector<float> ReadLeftChannel(const std::string& path) {
  std::vector<std::vector<float>> channels = ReadChannels(path);
  return channels.empty() ? std::vector<float>{} : std::move(channels.front());
}

}  // namespace dp
