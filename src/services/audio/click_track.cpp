#include "services/audio/click_track.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dp {
namespace {

int ClampBpm(int bpm) { return std::clamp(bpm, ClickTrack::kMinBpm, ClickTrack::kMaxBpm); }
int ClampBeats(int beats) { return std::clamp(beats, ClickTrack::kMinBeatsPerBar, ClickTrack::kMaxBeatsPerBar); }

}  // namespace

std::int64_t ClickTrack::BeatOffset(std::int64_t beats, int bpm, int rate) {
  // Whole numbers throughout: a period such as 44100 * 60 / 70 is no whole
  // number of samples, and adding a rounded one up would drift by the
  // rounding at every beat.
  return beats * 60 * static_cast<std::int64_t>(rate) / ClampBpm(bpm);
}

std::vector<float> ClickTrack::MakeClick(int rate, bool isAccent) {
  const double hz = isAccent ? 1760.0 : 1320.0;
  const double level = isAccent ? kAccentLevel : kClickLevel;
  const auto frames = static_cast<std::size_t>(std::lround(kClickSeconds * rate));
  std::vector<float> samples(frames);
  // A cosine under a fast exponential decay: full level on the first sample,
  // down some 60 dB at the end, so the click stops without a step of its own.
  const double decay = std::log(1000.0) / static_cast<double>(std::max<std::size_t>(frames, 1));
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / rate;
    samples[i] =
        static_cast<float>(level * std::cos(2 * std::numbers::pi * hz * t) * std::exp(-decay * static_cast<double>(i)));
  }
  return samples;
}

ClickTrack::ClickTrack(int rate) { SetRate(rate); }

void ClickTrack::SetRate(int rate) {
  if (rate == rate_) return;
  rate_ = rate;
  click_ = MakeClick(rate, false);
  accent_ = MakeClick(rate, true);
  isRunning_ = false;
  last_ = {};
}

std::int64_t ClickTrack::NextBeatSampleOnAudioThread() const {
  return anchor_ + BeatOffset(nextBeat_ - anchorBeat_, bpm_, rate_);
}

void ClickTrack::ApplyOnAudioThread(const ClickCommand& command, std::int64_t sample) {
  switch (command.kind) {
    case ClickCommand::Kind::Start:
      isRunning_ = true;
      anchor_ = sample;
      anchorBeat_ = nextBeat_ = 0;
      beatInBar_ = 0;
      bpm_ = ClampBpm(command.bpm);
      beatsPerBar_ = ClampBeats(command.beatsPerBar);
      gain_ = std::clamp(command.gain, 0.0f, 1.0f);
      stopAt_ = INT64_MAX;
      return;
    case ClickCommand::Kind::Change: {
      gain_ = std::clamp(command.gain, 0.0f, 1.0f);
      beatsPerBar_ = ClampBeats(command.beatsPerBar);
      if (beatInBar_ >= beatsPerBar_) beatInBar_ = 0;
      const int bpm = ClampBpm(command.bpm);
      if (!isRunning_ || bpm == bpm_) {
        bpm_ = bpm;
        return;
      }
      // The next beat comes one new period after the last one, and never
      // before the change itself; the run counts on from there.
      std::int64_t next = last_.isSet ? last_.start + BeatOffset(1, bpm, rate_) : sample;
      next = std::max(next, sample);
      anchor_ = next;
      anchorBeat_ = nextBeat_;
      bpm_ = bpm;
      return;
    }
    case ClickCommand::Kind::Stop:
      stopAt_ = std::min(stopAt_, sample);
      return;
  }
}

void ClickTrack::MixOnAudioThread(float* out, std::int64_t blockStart, int frames) {
  const std::int64_t blockEnd = blockStart + frames;
  if (last_.isSet) MixClickOnAudioThread(out, blockStart, frames, last_);
  while (isRunning_) {
    const std::int64_t at = NextBeatSampleOnAudioThread();
    if (at >= stopAt_) {
      isRunning_ = false;
      break;
    }
    if (at >= blockEnd) break;
    last_ = {.start = at, .isAccent = beatInBar_ == 0, .gain = gain_, .isSet = true};
    MixClickOnAudioThread(out, blockStart, frames, last_);
    ++nextBeat_;
    beatInBar_ = (beatInBar_ + 1) % beatsPerBar_;
  }
}

void ClickTrack::MixClickOnAudioThread(float* out, std::int64_t blockStart, int frames, const Sounding& click) const {
  const std::vector<float>& sound = click.isAccent ? accent_ : click_;
  const std::int64_t length = static_cast<std::int64_t>(sound.size());
  const std::int64_t from = std::max(click.start, blockStart);
  const std::int64_t to = std::min(click.start + length, blockStart + frames);
  for (std::int64_t s = from; s < to; ++s) {
    const float value = sound[static_cast<std::size_t>(s - click.start)] * click.gain;
    const std::ptrdiff_t frame = s - blockStart;
    out[2 * frame] += value;
    out[2 * frame + 1] += value;
  }
}

}  // namespace dp
