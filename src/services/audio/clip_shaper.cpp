/*
 * Makes a clip ready to play in two steps: Pitched changes speed and rate in one resampling pass,
 * then Cut trims, fades and pans the result. Shape runs them in that order and stops at the first
 * error. Cut must get the pitch its input was made with, because it uses it to place the start and
 * end. Input clips are not modified, and either step may return the very clip it was given when
 * there is nothing to do.
 */
#include "services/audio/clip_shaper.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "services/audio/audio_clip.h"

namespace dp {

Result<std::shared_ptr<const AudioClip>> ClipShaper::Pitched(const std::shared_ptr<const AudioClip>& decoded,
                                                             int sampleRate, double pitch, ClipConverter::Edges edges) {
  if (!decoded) return Fail("no clip to shape");
  if (pitch == 0.0) return ClipConverter::ToRate(decoded, sampleRate, edges);
  // Faster by ratio is the sound taken as recorded at rate * ratio. Where that
  // rate is beyond what the converter takes, the output rate is scaled the
  // other way instead: the same ratio, the same single pass.
  const double ratio = std::exp2(pitch / 12.0);
  // At pitch 12 the ratio is 2, so a 48000 Hz clip is read as 96000 Hz; converted to 48000 it has
  // half the frames and sounds an octave higher. If 96000 were out of range, going from 48000 to
  // 24000 would halve the frames just the same.
  int from = static_cast<int>(std::lround(decoded->sampleRate() * ratio));
  int to = sampleRate;
  if (from < AudioClip::kMinRate || from > AudioClip::kMaxRate) {
    from = decoded->sampleRate();
    to = static_cast<int>(std::lround(sampleRate / ratio));
  }
  auto samples = ClipConverter::Convert(decoded->data(), decoded->frames(), decoded->channels(), from, to, edges);
  if (!samples) return std::unexpected(samples.error());
  if (samples->empty()) samples->assign(static_cast<std::size_t>(decoded->channels()), 0.0f);
  // Labelled with sampleRate even when the samples were made for another rate in to: playing them
  // at sampleRate is what gives the pitch.
  return AudioClip::FromSamples(std::move(*samples), decoded->channels(), sampleRate);
}

void ClipShaper::PanGains(int pan, float& left, float& right) {
  // Pan runs over a quarter circle, so the squares of the two gains add up to 2 at every position.
  // At -100 left is about 1.414 and right 0; at 50 they are about 0.54 and 1.31.
  const double angle = (std::clamp(pan, -100, 100) + 100) / 200.0 * (std::numbers::pi / 2);
  left = static_cast<float>(std::cos(angle) * std::numbers::sqrt2);
  right = static_cast<float>(std::sin(angle) * std::numbers::sqrt2);
  // Set exactly, since rounding could leave the centre a hair off 1 and alter samples that should
  // pass unchanged.
  if (pan == 0) left = right = 1.0f;
}

Result<std::shared_ptr<const AudioClip>> ClipShaper::Cut(const std::shared_ptr<const AudioClip>& pitched,
                                                         const ClipShape& shape, bool withDecay) {
  if (!pitched) return Fail("no clip to shape");
  if (!shape.HasCuts() || (!withDecay && shape.pan == 0 && shape.startMs == 0 && shape.endMs == 0)) return pitched;
  const double rate = pitched->sampleRate();
  const double ratio = std::exp2(shape.pitch / 12.0);
  // Start and end are times in the sound before pitching, so they shrink with it: 500 ms at 48000
  // Hz and pitch 12 is frame 12000, not 24000.
  const auto framesAt = [&](int ms) { return static_cast<std::int64_t>(std::llround(ms / 1000.0 * rate / ratio)); };
  const std::int64_t total = pitched->frames();
  const std::int64_t first = std::clamp<std::int64_t>(framesAt(shape.startMs), 0, std::max<std::int64_t>(total - 1, 0));
  // The end stays at least one frame after the start, and an endMs of 0 means the clip's own end.
  std::int64_t last = shape.endMs > 0 ? std::clamp<std::int64_t>(framesAt(shape.endMs), first + 1, total) : total;
  bool fadesOut = shape.endMs > 0 && last < total;
  std::int64_t decayAt = -1;
  const auto decayFrames = static_cast<std::int64_t>(std::llround(kDecayFadeSeconds * rate));
  if (withDecay && shape.decayMs > 0) {
    // The decay counts from the cut start in time as heard, without the pitch ratio: 200 ms at
    // 48000 Hz is 9600 frames at any pitch. A decay that would begin at or after the end is
    // dropped.
    decayAt = first + static_cast<std::int64_t>(std::llround(shape.decayMs / 1000.0 * rate));
    if (decayAt < last) {
      last = std::min(last, decayAt + decayFrames);
    } else {
      decayAt = -1;
    }
  }
  const std::int64_t frames = std::max<std::int64_t>(last - first, 1);
  const int inChannels = pitched->channels();
  const int outChannels = shape.pan != 0 ? 2 : inChannels;
  float panLeft = 1.0f;
  float panRight = 1.0f;
  PanGains(shape.pan, panLeft, panRight);
  const auto cutFrames = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::llround(kCutFadeSeconds * rate)));

  std::vector<float> out(static_cast<std::size_t>(frames * outChannels));
  const float* in = pitched->data();
  for (std::int64_t i = 0; i < frames && first + i < total; ++i) {
    float gain = 1.0f;
    // The ramps stop short of 0 and 1: with 4 fade frames the gains are 0.2, 0.4, 0.6 and 0.8, and
    // the end fade mirrors them. Where fades overlap, their gains multiply.
    if (first > 0 && i < cutFrames) gain *= static_cast<float>(i + 1) / static_cast<float>(cutFrames + 1);
    if (fadesOut && frames - i <= cutFrames) gain *= static_cast<float>(frames - i) / static_cast<float>(cutFrames + 1);
    if (decayAt >= 0 && first + i >= decayAt) {
      const std::int64_t into = first + i - decayAt;
      gain *= static_cast<float>(decayFrames - into) / static_cast<float>(decayFrames + 1);
    }
    const float* frame = in + (first + i) * inChannels;
    const float l = frame[0] * gain;
    // A mono clip feeds both sides. A stereo clip keeps its channels apart, so panning only
    // changes their levels and moves nothing across.
    const float r = (inChannels == 2 ? frame[1] : frame[0]) * gain;
    if (outChannels == 1) {
      out[static_cast<std::size_t>(i)] = l;
    } else {
      out[static_cast<std::size_t>(2 * i)] = l * panLeft;
      out[static_cast<std::size_t>(2 * i + 1)] = r * panRight;
    }
  }
  return AudioClip::FromSamples(std::move(out), outChannels, pitched->sampleRate());
}

Result<std::shared_ptr<const AudioClip>> ClipShaper::Shape(const std::shared_ptr<const AudioClip>& decoded,
                                                           int sampleRate, const ClipShape& shape,
                                                           ClipConverter::Edges edges, bool withDecay) {
  auto pitched = Pitched(decoded, sampleRate, shape.pitch, edges);
  if (!pitched) return pitched;
  return Cut(*pitched, shape, withDecay);
}

}  // namespace dp
