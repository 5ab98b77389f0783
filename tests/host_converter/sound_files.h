/*
 * Makes, writes and reads back the sounds that the converter tests work on. Tone generates
 * interleaved float samples, WriteSound encodes them in the requested libsndfile format, and
 * ReadSound decodes a file to 16-bit samples whatever it was stored as.
 */
#pragma once

#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace dp::test {

// Small sound fixtures written and read back with libsndfile.
struct Sound {
  int rate = 0;
  int channels = 0;
  int format = 0;
  std::vector<std::int16_t> samples;  // interleaved
  // samples counts every channel: 88200 of them in stereo at 44100 Hz are 1 s. A sound that could
  // not be read has no channels and gives 0 instead of a division by zero.
  double Seconds() const { return channels ? double(samples.size()) / channels / rate : 0; }
};

// False if the file cannot be opened or closed. A last, incomplete frame in interleaved is not
// written.
inline bool WriteSound(const std::string& path, int format, int rate, int channels,
                       const std::vector<float>& interleaved) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) return false;
  // Without this, samples beyond full scale could wrap around to the opposite sign in integer
  // formats.
  sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  const sf_count_t frames = sf_count_t(interleaved.size()) / channels;
  // Vorbis wants modest blocks.
  for (sf_count_t at = 0; at < frames; at += 8192) {
    const sf_count_t n = std::min<sf_count_t>(8192, frames - at);
    sf_writef_float(file, interleaved.data() + at * channels, n);
  }
  return sf_close(file) == 0;
}

// A tone of seconds at rate, on every channel, with a little decay so that
// each sample differs.
inline std::vector<float> Tone(double seconds, int rate, int channels, double frequency, float level = 0.5f) {
  const auto frames = static_cast<std::size_t>(seconds * rate);
  std::vector<float> out(frames * channels);
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = double(i) / rate;
    const float value = float(level * std::sin(2 * M_PI * frequency * t) * std::exp(-t));
    for (int c = 0; c < channels; ++c) out[i * channels + c] = value;
  }
  return out;
}

inline bool WritePadWav(const std::string& path, const std::vector<float>& mono) {
  return WriteSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, mono);
}

// A file that cannot be opened gives an empty Sound, with rate and channels 0.
inline Sound ReadSound(const std::string& path) {
  Sound sound;
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) return sound;
  sound.rate = info.samplerate;
  sound.channels = info.channels;
  sound.format = info.format;
  std::vector<std::int16_t> block(4096 * std::max(1, info.channels));
  for (;;) {
    // Counts frames, not samples, hence the factor of channels in the buffer size and in the
    // insert.
    const sf_count_t n = sf_readf_short(file, block.data(), 4096);
    if (n <= 0) break;
    sound.samples.insert(sound.samples.end(), block.begin(), block.begin() + n * info.channels);
  }
  sf_close(file);
  return sound;
}

}  // namespace dp::test
