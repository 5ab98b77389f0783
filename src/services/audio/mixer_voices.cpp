#include "services/audio/mixer_voices.h"

#include <algorithm>

#include "services/audio/audio_clip.h"
#include "services/audio/mixer_channel.h"

namespace dp {
namespace {

// A voice is a scaled add. The build targets plain x86-64; an AVX2 copy chosen
// at load time where the CPU has it makes a voice cost about what copying its
// samples costs. The thread sanitizer's build goes without: the loader picks
// the copy before the sanitizer's runtime is up, and its instrumented chooser
// crashes there.
#if defined(__SANITIZE_THREAD__)
#define DP_MIX_CLONES
#else
#define DP_MIX_CLONES __attribute__((target_clones("avx2", "default")))
#endif
DP_MIX_CLONES void MixPlain(float* __restrict out, const float* __restrict source, std::int64_t frames, int channels,
                            float gain) {
  if (channels == 2) {
    for (std::int64_t i = 0; i < frames * 2; ++i) out[i] += source[i] * gain;
  } else {
    for (std::int64_t i = 0; i < frames; ++i) {
      const float s = source[i] * gain;
      out[2 * i] += s;
      out[2 * i + 1] += s;
    }
  }
}

// A voice during its fade-out: frame i plays at gain * (fadeLeft - i) *
// fadeStep, worked out afresh per frame so the ramp cannot drift.
void MixPlainFading(float* __restrict out, const float* __restrict source, std::int64_t frames, int channels,
                    float gain, int fadeLeft, float fadeStep) {
  for (std::int64_t i = 0; i < frames; ++i) {
    const float g = gain * static_cast<float>(fadeLeft - i) * fadeStep;
    const float l = source[i * channels] * g;
    out[2 * i] += l;
    out[2 * i + 1] += channels == 2 ? source[i * 2 + 1] * g : l;
  }
}

}  // namespace

MixerVoices::MixerVoices(const std::array<std::unique_ptr<MixerChannel>, 4>& channels,
                         std::atomic<std::uint64_t>* positionSlots, std::uint32_t positionSlotCount)
    : channels_(channels), positionSlots_(positionSlots), positionSlotCount_(positionSlotCount) {
  for (int i = 0; i < kSlots; ++i) freeVoices_[i] = static_cast<std::uint16_t>(kSlots - 1 - i);
}

void MixerVoices::SetFade(int fadeFrames) {
  fadeFrames_ = std::max(1, fadeFrames);
  // Frame k of a fade plays at (fadeFrames - k) / (fadeFrames + 1): the first is
  // already below the voice's level, the last one step above silence.
  fadeStep_ = 1.0f / static_cast<float>(fadeFrames_ + 1);
}

bool MixerVoices::ReportEndedOnAudioThread(const Voice& voice) {
  return channels_[voice.channel]->PushEventOnAudioThread(
      MixerEvent{MixerEvent::Kind::VoiceEnded, voice.tag, voice.clip});
}

void MixerVoices::StartOnAudioThread(const MixerCommand& command, std::uint32_t channel, std::int64_t start,
                                     std::uint64_t order, CommandSchedule& schedule) {
  const AudioClip* clip = command.clip;
  if (!clip || clip->frames() == 0 || !StealOnAudioThread(start, order, schedule)) {
    // No voice to be had: the request is dropped, and said so at once so its
    // clip is not held for nothing.
    (void)channels_[channel]->PushEventOnAudioThread(MixerEvent{MixerEvent::Kind::VoiceEnded, command.tag, clip});
    return;
  }
  const std::uint16_t index = freeVoices_[--freeCount_];
  Voice& voice = voices_[index];
  voice = Voice{};
  voice.clip = clip;
  voice.data = clip->data();
  voice.frames = clip->frames();
  voice.channels = clip->channels();
  voice.position = std::clamp<std::int64_t>(command.position, 0, voice.frames - 1);
  voice.startSample = start;
  voice.order = order;
  voice.tag = command.tag;
  voice.gain = command.gain;
  voice.sourceGain = command.sourceGain;
  voice.loop = command.loop;
  voice.primary = command.primary;
  voice.channel = channel;
  voice.positionSlot = command.positionSlot < positionSlotCount_ ? command.positionSlot : 0;
  voice.sequence = command.sequence;
  activeVoices_[activeCount_++] = index;
  ++playingCount_;
}

bool MixerVoices::StealOnAudioThread(std::int64_t sample, std::uint64_t order, CommandSchedule& schedule) {
  if (playingCount_ >= kVoices) {
    // The oldest one-shot has rung longest and is the least missed; a loop goes
    // only when nothing else sounds, as it would not come back by itself.
    const auto isBetterVictim = [](const Voice& voice, const Voice& best) {
      if (voice.loop != best.loop) return best.loop;
      return voice.startSample != best.startSample ? voice.startSample < best.startSample : voice.order < best.order;
    };
    int victim = -1;
    for (int i = 0; i < activeCount_; ++i) {
      const int index = activeVoices_[i];
      if (voices_[index].state != Voice::State::Playing) continue;
      if (victim < 0 || isBetterVictim(voices_[index], voices_[victim])) victim = index;
    }
    if (victim < 0) return false;
    // It fades from the sample its successor starts at, in a slot of its own.
    voices_[victim].state = Voice::State::Doomed;
    --playingCount_;
    schedule.ScheduleOnAudioThread(TimedCommand{
        .command = {}, .sample = sample, .order = order, .victim = victim, .victimOrder = voices_[victim].order});
  }
  if (freeCount_ > 0) return true;
  // Every spare slot is taken by fades (a burst of steals): the fade nearest its
  // end, or else a voice about to fade, is cut to make room. Its report must
  // fit first, since its clip is freed on it.
  int cut = -1;
  for (int i = 0; i < activeCount_; ++i) {
    const Voice& voice = voices_[activeVoices_[i]];
    if (voice.state == Voice::State::Fading && (cut < 0 || voice.fadeLeft < voices_[activeVoices_[cut]].fadeLeft))
      cut = i;
  }
  for (int i = 0; i < activeCount_ && cut < 0; ++i) {
    if (voices_[activeVoices_[i]].state == Voice::State::Doomed) cut = i;
  }
  if (cut < 0) return false;
  const std::uint16_t index = activeVoices_[cut];
  Voice& voice = voices_[index];
  if (!ReportEndedOnAudioThread(voice)) return false;
  voice = Voice{};
  activeVoices_[cut] = activeVoices_[--activeCount_];
  freeVoices_[freeCount_++] = index;
  return true;
}

void MixerVoices::StopVoiceOnAudioThread(Voice& voice, std::int64_t sample) {
  if (voice.state == Voice::State::Fading || voice.state == Voice::State::Ended) return;
  if (voice.state == Voice::State::Playing) --playingCount_;
  if (voice.startSample >= sample) {
    // Stopped before its first sample: nothing was heard, so nothing fades.
    voice.state = Voice::State::Ended;
    return;
  }
  voice.state = Voice::State::Fading;
  voice.fadeLeft = fadeFrames_;
}

void MixerVoices::ApplyOnAudioThread(const TimedCommand& timed) {
  if (timed.victim >= 0) {
    Voice& voice = voices_[timed.victim];
    // The slot may have been freed and reused since the steal was planned.
    if (voice.order == timed.victimOrder) StopVoiceOnAudioThread(voice, timed.sample);
    return;
  }
  const MixerCommand& command = timed.command;
  for (int i = 0; i < activeCount_; ++i) {
    Voice& voice = voices_[activeVoices_[i]];
    // Only voices started by earlier commands: a start sent after a stop of the
    // same time is not stopped by it.
    if (voice.state == Voice::State::Ended || voice.order > timed.order) continue;
    const bool all = command.kind == MixerCommand::Kind::StopAll;
    if (!all && voice.tag != command.tag) continue;
    switch (command.kind) {
      case MixerCommand::Kind::Stop:
      case MixerCommand::Kind::StopAll:
        StopVoiceOnAudioThread(voice, timed.sample);
        break;
      case MixerCommand::Kind::StopPrimary:
        if (voice.primary) StopVoiceOnAudioThread(voice, timed.sample);
        break;
      case MixerCommand::Kind::SetVolume:
        voice.sourceGain = command.sourceGain;
        break;
      case MixerCommand::Kind::SetPosition:
        if (voice.primary) {
          voice.position = std::clamp<std::int64_t>(command.position, 0, voice.frames - 1);
          voice.sequence = command.sequence;
        }
        break;
      case MixerCommand::Kind::SetLoop:
        if (voice.primary) voice.loop = command.loop;
        break;
      case MixerCommand::Kind::Start:
        break;
    }
  }
}

void MixerVoices::MixRangeOnAudioThread(float* out, std::int64_t blockStart, int from, int to) {
  for (int i = 0; i < activeCount_; ++i) {
    Voice& voice = voices_[activeVoices_[i]];
    if (voice.state == Voice::State::Ended) continue;
    const std::int64_t offset = voice.startSample - blockStart;
    if (offset >= to) continue;
    const int begin = static_cast<int>(std::max<std::int64_t>(offset, from));
    if (voice.state == Voice::State::Fading) {
      const int end = std::min(to, begin + voice.fadeLeft);
      if (!MixVoiceOnAudioThread(voice, out, begin, end) || voice.fadeLeft == 0) voice.state = Voice::State::Ended;
      continue;
    }
    if (!MixVoiceOnAudioThread(voice, out, begin, to)) {
      if (voice.state == Voice::State::Playing) --playingCount_;
      voice.state = Voice::State::Ended;
    }
  }
}

bool MixerVoices::MixVoiceOnAudioThread(Voice& voice, float* out, int begin, int end) {
  const float gain = voice.gain * voice.sourceGain;
  const bool isFading = voice.state == Voice::State::Fading;
  float* target = out + static_cast<std::ptrdiff_t>(begin) * 2;
  std::int64_t left = end - begin;
  const int channels = voice.channels;
  while (left > 0) {
    const std::int64_t chunk = std::min(left, voice.frames - voice.position);
    const float* source = voice.data + voice.position * channels;
    if (isFading) {
      MixPlainFading(target, source, chunk, channels, gain, voice.fadeLeft, fadeStep_);
      voice.fadeLeft -= static_cast<int>(chunk);
    } else {
      MixPlain(target, source, chunk, channels, gain);
    }
    target += chunk * 2;
    left -= chunk;
    voice.position += chunk;
    if (voice.position >= voice.frames) {
      if (!voice.loop) return false;
      voice.position = 0;
    }
  }
  return true;
}

void MixerVoices::ReportOnAudioThread() {
  int kept = 0;
  for (int i = 0; i < activeCount_; ++i) {
    const std::uint16_t index = activeVoices_[i];
    Voice& voice = voices_[index];
    if (voice.positionSlot != 0)
      positionSlots_[voice.positionSlot].store(PackVoicePosition(voice.sequence, voice.position),
                                               std::memory_order_release);
    // The producer frees the clip only on this report, so the voice keeps its
    // slot until the report fits in the ring.
    if (voice.state == Voice::State::Ended && ReportEndedOnAudioThread(voice)) {
      voice = Voice{};
      freeVoices_[freeCount_++] = index;
      continue;
    }
    activeVoices_[kept++] = index;
  }
  activeCount_ = kept;
  activeCountPublished_.store(activeCount_, std::memory_order_relaxed);
}

}  // namespace dp
