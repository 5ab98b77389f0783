/*
 * Makes sine samples in memory, writes them as sound files through libsndfile, moves raw bytes to
 * and from files, and provides a scratch folder to hold them. Sine returns interleaved samples in
 * the layout WriteSound takes, and TempFolder's File gives a path to write to. ReadBytes and
 * WriteBytes let a test load such a file, alter its bytes and store it again.
 */
#pragma once

#include <sndfile.h>
#include <unistd.h>

#include <algorithm>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace dp::test {

// A scratch folder per test, removed with it.
class TempFolder {
 public:
  TempFolder() {
    // The process id keeps parallel runs apart and the counter keeps folders within one process
    // apart; a leftover under a reused id is cleared before the folder is made.
    path_ = std::filesystem::temp_directory_path() /
            ("dp_audio_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() { std::filesystem::remove_all(path_); }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  static inline int counter_ = 0;
  std::filesystem::path path_;
};

// Channel c starts c radians further into the wave, so swapped or merged channels show in the
// samples.
inline std::vector<float> Sine(int frames, int channels, int rate, double hz, float amplitude = 0.5f) {
  std::vector<float> samples(static_cast<std::size_t>(frames) * channels);
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      samples[static_cast<std::size_t>(i) * channels + c] =
          amplitude * static_cast<float>(std::sin(2.0 * M_PI * hz * i / rate + c));
  return samples;
}

// Writes samples with libsndfile in the given format; true when it worked.
inline bool WriteSound(const std::string& path, int format, int channels, int rate, const std::vector<float>& samples) {
  SF_INFO info{};
  info.channels = channels;
  info.samplerate = rate;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) return false;
  const sf_count_t frames = static_cast<sf_count_t>(samples.size() / channels);
  bool ok = true;
  // Writes at most 32768 frames a call; a short write ends the loop with ok false, and the file is
  // still closed.
  for (sf_count_t done = 0; done < frames && ok;) {
    const sf_count_t chunk = std::min<sf_count_t>(frames - done, 32768);
    ok = sf_writef_float(file, samples.data() + done * channels, chunk) == chunk;
    done += chunk;
  }
  sf_close(file);
  return ok;
}

inline std::vector<char> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& path, const std::vector<char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace dp::test
