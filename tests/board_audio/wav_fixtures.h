#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "services/audio/wav_encoder.h"

namespace dp::test {

// A scratch folder per test, removed with it.
class SoundFolder {
 public:
  SoundFolder() {
    path_ = std::filesystem::temp_directory_path() /
            ("dp_pads_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~SoundFolder() { std::filesystem::remove_all(path_); }
  SoundFolder(const SoundFolder&) = delete;
  SoundFolder& operator=(const SoundFolder&) = delete;

  std::string File(const std::string& name) const { return (path_ / name).string(); }

  // A mono 16-bit WAV of the given samples. Multiples of 1/1024 survive the
  // 16-bit round trip exactly, so tests can compare mixed output with ==.
  std::string Wav(const std::string& name, const std::vector<float>& samples, int rate) const {
    const std::string path = File(name);
    if (!WavEncoder::Write(samples.data(), static_cast<std::int64_t>(samples.size()), 1, rate, path)) return "";
    return path;
  }
  std::string Constant(const std::string& name, int frames, float value, int rate) const {
    return Wav(name, std::vector<float>(static_cast<std::size_t>(frames), value), rate);
  }
  // 1/2048, 2/2048, ... up to frames/2048 (frames <= 1000 keeps it below half
  // scale, where the master bus passes a sound untouched).
  std::string Ramp(const std::string& name, int frames, int rate) const {
    std::vector<float> samples(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) samples[static_cast<std::size_t>(i)] = RampAt(i);
    return Wav(name, samples, rate);
  }
  // Bytes that no decoder takes for a sound.
  std::string Garbage(const std::string& name) const {
    const std::string path = File(name);
    std::ofstream(path) << "RIFF? no, just a text file with a .wav name";
    return path;
  }

  static float RampAt(int index) { return static_cast<float>(index + 1) / 2048.0f; }

 private:
  static inline int counter_ = 0;
  std::filesystem::path path_;
};

}  // namespace dp::test
