#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "services/audio/spsc_ring.h"
#include "services/result.h"

namespace dp {

class WavStreamWriter;

// Records the master bus to a float WAV file: the audio thread copies each
// block into a ring, the main thread writes the ring out. A main thread too
// slow to keep up loses frames, counted and logged, rather than stalling the
// audio thread.
//
// Threads: PushOnAudioThread on the thread that renders; the rest on the main
// thread.
class AudioCapture {
 public:
  AudioCapture();
  ~AudioCapture();
  AudioCapture(const AudioCapture&) = delete;
  AudioCapture& operator=(const AudioCapture&) = delete;

  Status Start(const std::string& path, int sampleRate);
  Status Stop();
  // Writes what the audio thread has pushed so far.
  void Drain();

  void PushOnAudioThread(const float* stereo, int frames);

 private:
  using Ring = SpscRing<float, (1 << 19)>;
  std::unique_ptr<Ring> ring_;
  std::atomic<bool> isCapturing_{false};
  std::atomic<std::int64_t> dropped_{0};
  std::unique_ptr<WavStreamWriter> writer_;
  std::vector<float> scratch_;
};

}  // namespace dp
