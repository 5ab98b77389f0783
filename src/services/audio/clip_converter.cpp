#include "services/audio/clip_converter.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "services/audio/audio_clip.h"

namespace dp {
namespace {

// Frames of the other end put before and after a looped clip, so the filter
// sees its wrap. A multiple of the rates' period (from / gcd) keeps the cut
// points on whole output frames; beyond that length the nearest frame will do.
constexpr std::int64_t kWrapContext = 2048;

struct SoxrDeleter {
  void operator()(soxr_t soxr) const { soxr_delete(soxr); }
};

}  // namespace

Result<std::vector<float>> ClipConverter::Convert(const float* interleaved, std::int64_t frames, int channels,
                                                  int fromRate, int toRate, Edges edges) {
  if (channels < 1 || channels > AudioClip::kMaxChannels)
    return Fail("cannot convert " + std::to_string(channels) + " channels");
  if (fromRate < AudioClip::kMinRate || fromRate > AudioClip::kMaxRate || toRate < AudioClip::kMinRate ||
      toRate > AudioClip::kMaxRate)
    return Fail("cannot convert " + std::to_string(fromRate) + " Hz to " + std::to_string(toRate) + " Hz");
  if (frames <= 0) return std::vector<float>{};
  const double ratio = static_cast<double>(toRate) / fromRate;
  if (fromRate == toRate) return std::vector<float>(interleaved, interleaved + frames * channels);

  // The input with its context: for a loop, the clip's end before it and its
  // start after it (repeated when the clip is shorter than the context).
  std::int64_t context = 0;
  std::vector<float> wrapped;
  const float* input = interleaved;
  std::int64_t inputFrames = frames;
  if (edges == Edges::Wrap) {
    const std::int64_t period = fromRate / std::gcd(fromRate, toRate);
    context = period <= kWrapContext ? (kWrapContext / period) * period : kWrapContext;
    wrapped.resize(static_cast<std::size_t>((frames + 2 * context) * channels));
    for (std::int64_t i = 0; i < frames + 2 * context; ++i) {
      const std::int64_t source = ((i - context) % frames + frames) % frames;
      std::copy_n(interleaved + source * channels, channels, wrapped.begin() + i * channels);
    }
    input = wrapped.data();
    inputFrames = frames + 2 * context;
  }

  const auto outputFrames = static_cast<std::int64_t>(std::ceil(static_cast<double>(inputFrames) * ratio));
  std::vector<float> output(static_cast<std::size_t>(outputFrames * channels));
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
  const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
  soxr_error_t error = nullptr;
  std::unique_ptr<soxr, SoxrDeleter> soxr(
      soxr_create(fromRate, toRate, static_cast<unsigned>(channels), &error, &io, &quality, &runtime));
  if (!soxr || error) return Fail(std::string("resampler: ") + (error ? error : "not made"));
  std::size_t done = 0;
  error = soxr_process(soxr.get(), input, static_cast<std::size_t>(inputFrames), nullptr, output.data(),
                       static_cast<std::size_t>(outputFrames), &done);
  // The filter's delay is held back until the end of the input is told.
  std::size_t flushed = 0;
  if (!error && done < static_cast<std::size_t>(outputFrames)) {
    error = soxr_process(soxr.get(), nullptr, 0, nullptr, output.data() + done * channels,
                         static_cast<std::size_t>(outputFrames) - done, &flushed);
  }
  if (error) return Fail(std::string("resampler: ") + error);
  output.resize((done + flushed) * channels);

  if (edges == Edges::Wrap) {
    const auto skip = static_cast<std::int64_t>(std::llround(static_cast<double>(context) * ratio));
    const auto keep = static_cast<std::int64_t>(std::llround(static_cast<double>(frames) * ratio));
    const std::int64_t available = static_cast<std::int64_t>(output.size()) / channels - skip;
    std::vector<float> trimmed(output.begin() + skip * channels,
                               output.begin() + (skip + std::clamp<std::int64_t>(keep, 0, available)) * channels);
    return trimmed;
  }
  return output;
}

Result<std::shared_ptr<const AudioClip>> ClipConverter::ToRate(const std::shared_ptr<const AudioClip>& clip,
                                                               int sampleRate, Edges edges) {
  if (!clip) return Fail("no clip to convert");
  if (clip->sampleRate() == sampleRate) return clip;
  auto samples = Convert(clip->data(), clip->frames(), clip->channels(), clip->sampleRate(), sampleRate, edges);
  if (!samples) return std::unexpected(samples.error());
  if (samples->empty()) samples->assign(static_cast<std::size_t>(clip->channels()), 0.0f);
  return AudioClip::FromSamples(std::move(*samples), clip->channels(), sampleRate);
}

}  // namespace dp
