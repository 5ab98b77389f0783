#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "services/result.h"

typedef struct sf_private_tag SNDFILE;

namespace dp {

// Writes a WAV file a block at a time (the mixer's capture, the encoder). The
// file is made durable on Close: synced to disk before its descriptor closes.
// Any thread but the audio thread; one thread at a time.
class WavStreamWriter {
 public:
  enum class Sample { Pcm16, Float };

  WavStreamWriter() = default;
  ~WavStreamWriter();
  WavStreamWriter(const WavStreamWriter&) = delete;
  WavStreamWriter& operator=(const WavStreamWriter&) = delete;

  Status Open(const std::string& path, int channels, int sampleRate, Sample sample);
  // interleaved holds frames * channels samples; 16-bit output clips at ±1.
  Status Write(const float* interleaved, std::int64_t frames);
  Status Close();
  bool IsOpen() const { return file_ != nullptr; }
  std::int64_t FramesWritten() const { return written_; }

 private:
  struct SndfileCloser {
    void operator()(SNDFILE* file) const;
  };

  std::unique_ptr<SNDFILE, SndfileCloser> file_;
  int fd_ = -1;
  std::string path_;
  int channels_ = 1;
  std::int64_t written_ = 0;
};

}  // namespace dp
