#pragma once

#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace dp::test_songs {

// A sine song written by libsndfile: format is SF_FORMAT_OGG | SF_FORMAT_VORBIS
// or SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III.
inline bool WriteSine(const std::string& path, int format, int rate, int channels, double seconds,
                      double amplitude = 0.5) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) return false;
  const auto frames = static_cast<std::int64_t>(seconds * rate);
  std::vector<float> block(4096 * static_cast<std::size_t>(channels));
  for (std::int64_t at = 0; at < frames; at += 4096) {
    const std::int64_t n = std::min<std::int64_t>(4096, frames - at);
    for (std::int64_t i = 0; i < n; ++i) {
      const float s = static_cast<float>(amplitude * std::sin(2 * M_PI * 440.0 * static_cast<double>(at + i) / rate));
      for (int c = 0; c < channels; ++c) block[static_cast<std::size_t>(i * channels + c)] = s;
    }
    sf_writef_float(file, block.data(), n);
  }
  sf_close(file);
  return true;
}

// A standard MIDI file of one track: notes of the piano, each beat long at
// 120 beats a minute (0.5 s), one after another.
inline std::vector<std::uint8_t> MidiNotes(int notes) {
  std::vector<std::uint8_t> track;
  const auto delta = [&track](std::uint32_t ticks) {
    std::uint8_t bytes[4];
    int n = 0;
    bytes[n++] = ticks & 0x7F;
    while ((ticks >>= 7) != 0) bytes[n++] = static_cast<std::uint8_t>((ticks & 0x7F) | 0x80);
    while (n > 0) track.push_back(bytes[--n]);
  };
  for (int i = 0; i < notes; ++i) {
    delta(0);
    track.insert(track.end(), {0x90, static_cast<std::uint8_t>(60 + i % 12), 100});
    delta(480);
    track.insert(track.end(), {0x80, static_cast<std::uint8_t>(60 + i % 12), 0});
  }
  delta(0);
  track.insert(track.end(), {0xFF, 0x2F, 0x00});
  std::vector<std::uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k'};
  const auto size = static_cast<std::uint32_t>(track.size());
  for (int shift = 24; shift >= 0; shift -= 8) file.push_back(static_cast<std::uint8_t>(size >> shift));
  file.insert(file.end(), track.begin(), track.end());
  return file;
}

inline bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace dp::test_songs
