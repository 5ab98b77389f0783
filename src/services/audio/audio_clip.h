#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "services/engine/await_request.h"
#include "services/result.h"

namespace dp {

class ByteSource;

// A decoded sound: interleaved float samples at the file's own rate, one or two
// channels. Immutable once made, so the mixer's audio thread may read it while
// the main thread holds it; whoever plays it keeps it alive through the
// shared_ptr until the mixer has let go.
//
// Decode may be called on any thread but the audio thread. Load must be called on
// the main thread and calls back on the main thread.
class AudioClip {
 public:
  static constexpr int kMinRate = 8000;
  static constexpr int kMaxRate = 192000;
  static constexpr int kMaxChannels = 2;
  static constexpr double kMaxSeconds = 600.0;

  // Which container a caller expects. Any accepts WAV, MP3 and OGG, the
  // formats of sounds and songs; AnySample FLAC and AIFF besides, the
  // samples of other programs' kits, which are converted once at import.
  enum class Type { Any, Wav, Mp3, Ogg, Flac, Aiff, AnySample };

  using Callback = std::function<void(Result<std::shared_ptr<const AudioClip>>)>;

  // Decodes the sound file at path, of a container expected accepts. The container is told by its first
  // bytes, not by its name; channels, rate and length are checked before any
  // sample memory is taken.
  //
  // No file can keep a decode running without end or take more memory than
  // its samples: the container's structure is checked by our own reader
  // before the library sees it, the library reads through a budget, and the
  // sample buffer grows as frames arrive (a header's length is a claim).
  // Accepted WAV files include WAVE_FORMAT_EXTENSIBLE and RF64.
  static Result<std::shared_ptr<const AudioClip>> Decode(const std::string& path, Type expected = Type::Any);
  // The container check alone, without decoding: cheap and bounded (a few
  // small reads), so the main thread may ask it before handing a decode on.
  static Status CheckContainer(const std::string& path, Type expected = Type::Any);
  // The same for a file's bytes already in memory; name is for messages.
  static Result<std::shared_ptr<const AudioClip>> DecodeBytes(std::span<const std::uint8_t> bytes,
                                                              const std::string& name, Type expected = Type::Any);
  // Decodes a local path or a "file://" address on a worker thread and hands
  // the result to done on the main thread. The load holds a main-thread work
  // ticket from start to delivery, so headless runs can wait for it.
  static void Load(const std::string& urlOrPath, Callback done, Type expected = Type::Any);
  // Load, for a task: `auto clip = co_await AudioClip::Loaded(url);`.
  static AwaitRequest<Result<std::shared_ptr<const AudioClip>>> Loaded(std::string urlOrPath,
                                                                       Type expected = Type::Any);

  // A clip from samples already in memory (generated sounds, tests). Refuses
  // what Decode would refuse.
  static Result<std::shared_ptr<const AudioClip>> FromSamples(std::vector<float> interleaved, int channels,
                                                              int sampleRate);

  int channels() const { return channels_; }
  int sampleRate() const { return sampleRate_; }
  std::int64_t frames() const { return static_cast<std::int64_t>(samples_.size()) / channels_; }
  double seconds() const { return static_cast<double>(frames()) / sampleRate_; }
  const float* data() const { return samples_.data(); }
  const std::vector<float>& samples() const { return samples_; }

 private:
  static Result<std::shared_ptr<const AudioClip>> DecodeFrom(const ByteSource& source, const std::string& path,
                                                             Type expected);

  AudioClip(std::vector<float> samples, int channels, int sampleRate)
      : samples_(std::move(samples)), channels_(channels), sampleRate_(sampleRate) {}

  std::vector<float> samples_;
  int channels_;
  int sampleRate_;
};

}  // namespace dp
