/*
 * Turns play, stop, volume, loop and seek calls into commands on the mixer's main channel, each
 * carrying this source's tag. The clip's own voice is the primary one: it alone gets the position
 * slot, through which its place is read back, while one-shots are sent and then followed only by
 * the count of voices under the tag. Starts of the clip and seeks raise sequence_, which ties a
 * position read back to the request it answers.
 */
#include "services/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "services/audio/audio_clip.h"
#include "services/audio/clip_converter.h"
#include "services/audio/mixer.h"
#include "services/log/log.h"

namespace dp {

AudioSource::AudioSource() : AudioSource(Mixer::Current()) {}

AudioSource::AudioSource(Mixer* mixer) : mixer_(mixer) {
  if (!mixer_) return;
  tag_ = mixer_->NewTag();
  positionSlot_ = mixer_->AcquirePositionSlot();
}

AudioSource::~AudioSource() {
  if (!mixer_) return;
  // The stop is sent before the slot goes back, so the voice that reports into it has been told to
  // end by then.
  Stop();
  mixer_->ReleasePositionSlot(positionSlot_);
}

void AudioSource::SetClip(std::shared_ptr<const AudioClip> clip) {
  // A start position set earlier counted the old clip's frames, so it is dropped with that clip.
  startFrame_ = 0;
  clip_ = std::move(clip);
  if (!mixer_ || !clip_) return;
  // Converted here, once, so the mix never resamples it. As a loop: a pad's
  // loop has no seam, and a one-shot (ending in silence) is the same either way.
  auto converted = ClipConverter::ToRate(clip_, mixer_->sampleRate(), ClipConverter::Edges::Wrap);
  if (converted) {
    clip_ = std::move(*converted);
  } else {
    Log::Warning("Sound not converted to " + std::to_string(mixer_->sampleRate()) +
                 " Hz: " + converted.error().message);
    clip_.reset();
  }
}

void AudioSource::SetVolume(float volume) {
  if (mixer_) {
    SetVolume(volume, mixer_->NowNs());
  } else {
    volume_ = std::max(volume, 0.0f);
  }
}

void AudioSource::SetVolume(float volume, std::int64_t timeNs) {
  // Kept even without a mixer, and sent as sourceGain with later starts, so new voices begin at
  // the current volume. A negative volume becomes 0.
  volume_ = std::max(volume, 0.0f);
  if (!mixer_) return;
  MixerCommand command{.kind = MixerCommand::Kind::SetVolume, .tag = tag_, .sourceGain = volume_};
  mixer_->MainChannel().Send(command, nullptr, timeNs);
}

void AudioSource::SetLoop(bool loop) {
  loop_ = loop;
  if (!mixer_) return;
  MixerCommand command{.kind = MixerCommand::Kind::SetLoop, .loop = loop, .tag = tag_};
  mixer_->MainChannel().Send(command);
}

void AudioSource::Play() {
  if (mixer_) StartClip(0, mixer_->NowNs());
}

void AudioSource::PlayAt(std::int64_t timeNs) { StartClip(0, timeNs); }

void AudioSource::PlayDelayed(double seconds) {
  if (!mixer_) return;
  // The delay is counted in mixer frames: 0.5 s at 48000 Hz is 24000. A negative delay counts as
  // none.
  StartClip(std::llround(std::max(seconds, 0.0) * mixer_->sampleRate()), mixer_->NowNs());
}

void AudioSource::StartClip(std::int64_t extraDelayFrames, std::int64_t now) {
  if (!mixer_ || !clip_) return;
  // One time for both, so the old voice fades out where the new one begins.
  if (hasPrimary_)
    mixer_->MainChannel().Send(MixerCommand{.kind = MixerCommand::Kind::StopPrimary, .tag = tag_}, nullptr, now);
  ++sequence_;
  MixerCommand command{.kind = MixerCommand::Kind::Start,
                       .loop = loop_,
                       .primary = true,
                       .tag = tag_,
                       .sourceGain = volume_,
                       .extraDelayFrames = extraDelayFrames,
                       .position = std::clamp<std::int64_t>(startFrame_, 0, clip_->frames() - 1),
                       .positionSlot = positionSlot_,
                       .sequence = sequence_};
  requestedFrame_ = command.position;
  // The start position serves one play only; the next Play begins at frame 0 unless a new position
  // is set. It was clamped above to the clip's last frame, so 50000 in a clip of 48000 frames
  // starts at 47999.
  startFrame_ = 0;
  // When Send returns false there is no primary voice to follow: timeSamples answers startFrame_,
  // and a seek only sets where the next Play starts.
  hasPrimary_ = mixer_->MainChannel().Send(command, clip_, now);
}

void AudioSource::PlayOneShot(std::shared_ptr<const AudioClip> clip, float volumeScale) {
  if (mixer_) PlayOneShotAt(std::move(clip), volumeScale, mixer_->NowNs());
}

void AudioSource::PlayOneShotAt(std::shared_ptr<const AudioClip> clip, float volumeScale, std::int64_t timeNs) {
  if (!mixer_ || !clip) return;
  // No primary flag, slot or sequence is set, so the clip's position is not disturbed. The clip
  // goes out at its own rate, without the conversion SetClip makes.
  MixerCommand command{
      .kind = MixerCommand::Kind::Start, .tag = tag_, .gain = std::max(volumeScale, 0.0f), .sourceGain = volume_};
  mixer_->MainChannel().Send(command, clip, timeNs);
}

void AudioSource::Stop() {
  startFrame_ = 0;
  hasPrimary_ = false;
  if (!mixer_) return;
  mixer_->MainChannel().Send(MixerCommand{.kind = MixerCommand::Kind::Stop, .tag = tag_});
}

bool AudioSource::IsPlaying() {
  if (!mixer_) return false;
  mixer_->MainChannel().Collect();
  const bool isPlaying = mixer_->MainChannel().VoicesOfTag(tag_) > 0;
  // With no voice left under the tag the clip has ended by itself, which no call here would have
  // recorded. A one-shot still sounding keeps the flag as it is.
  if (!isPlaying) hasPrimary_ = false;
  return isPlaying;
}

std::int64_t AudioSource::timeSamples() {
  if (!mixer_ || !clip_ || !hasPrimary_ || !IsPlaying()) return startFrame_;
  const std::uint64_t packed = mixer_->ReadPositionSlot(positionSlot_);
  // Until the audio thread has taken the latest request, its answer is the
  // position that request asked for.
  if (packed == 0 || Mixer::SequenceOf(packed) != (sequence_ & 0xFFFFFF)) return requestedFrame_;
  return Mixer::FrameOf(packed);
}

double AudioSource::time() {
  if (!clip_) return 0.0;
  return static_cast<double>(timeSamples()) / clip_->sampleRate();
}

void AudioSource::SetTime(double seconds) {
  if (!clip_) return;
  SetTimeSamples(std::llround(std::max(seconds, 0.0) * clip_->sampleRate()));
}

void AudioSource::SetTimeSamples(std::int64_t frame) {
  if (!clip_) return;
  SetTimeSamples(frame, mixer_ ? mixer_->NowNs() : 0);
}

void AudioSource::SetTimeSamples(std::int64_t frame, std::int64_t timeNs) {
  if (!clip_) return;
  frame = std::clamp<std::int64_t>(frame, 0, clip_->frames() - 1);
  if (mixer_ && hasPrimary_ && IsPlaying()) {
    ++sequence_;
    requestedFrame_ = frame;
    MixerCommand command{
        .kind = MixerCommand::Kind::SetPosition, .tag = tag_, .position = frame, .sequence = sequence_};
    mixer_->MainChannel().Send(command, nullptr, timeNs);
    return;
  }
  startFrame_ = frame;
}

}  // namespace dp
