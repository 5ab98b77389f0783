#include "services/audio/mixer.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "services/audio/audio_clip.h"
#include "services/audio/wav_stream_writer.h"
#include "services/log/log.h"

namespace dp {
namespace {

std::atomic<Mixer*> currentMixer{nullptr};
// The stamp of the input being handled on this thread; -1: none.
thread_local std::int64_t requestTimeNs = -1;

std::int64_t MonotonicNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void DeviceCallback(void* self, Uint8* stream, int bytes) {
  // Stamped first: the placement of every request in this buffer hangs on it.
  auto* mixer = static_cast<Mixer*>(self);
  const std::int64_t now = mixer->NowNs();
  mixer->RenderOnAudioThread(reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)), now);
}

// The plain case: the clip at the output rate, so a voice is a scaled add. The
// build targets plain x86-64; an AVX2 copy chosen at load time where the CPU
// has it makes a voice cost about what copying its samples costs.
__attribute__((target_clones("avx2", "default"))) void MixPlain(float* __restrict out, const float* __restrict source,
                                                                std::int64_t frames, int channels, float gain) {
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

// A plain voice during its fade-out: frame i plays at gain * (fadeLeft - i) *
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

// Asks for the cache lines of bytes [begin, begin + size), at most kLines of
// them, without waiting for any.
void PrefetchLines(const float* begin, std::int64_t floats) {
  constexpr std::int64_t kLines = 256;
  const auto* bytes = reinterpret_cast<const char*>(begin);
  const std::int64_t size = std::min<std::int64_t>(floats * static_cast<std::int64_t>(sizeof(float)), kLines * 64);
  for (std::int64_t offset = 0; offset < size; offset += 64) __builtin_prefetch(bytes + offset);
  if (size > 0) __builtin_prefetch(bytes + size - 1);
}

}  // namespace

void Mixer::Device::Close() {
  if (id == 0) return;
  SDL_CloseAudioDevice(id);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  id = 0;
}

std::int64_t CommandWaitStats::PercentileNs(double fraction) const {
  if (count == 0) return 0;
  const auto wanted = static_cast<std::int64_t>(std::ceil(fraction * static_cast<double>(count)));
  std::int64_t seen = 0;
  for (int i = 0; i < kBuckets; ++i) {
    seen += buckets[i];
    if (seen >= wanted) return i == kBuckets - 1 ? maxNs : std::int64_t{i + 1} * kBucketNs;
  }
  return maxNs;
}

Mixer::Mixer(MixerConfig config)
    : config_(config),
      deviceClock_(std::clamp(config.sampleRate, AudioClip::kMinRate, AudioClip::kMaxRate)),
      positionSlots_(std::make_unique<std::atomic<std::uint64_t>[]>(kPositionSlots)) {
  config_.sampleRate = std::clamp(config_.sampleRate, AudioClip::kMinRate, AudioClip::kMaxRate);
  config_.bufferFrames = std::clamp(config_.bufferFrames, 16, kMaxBufferFrames);
  fixedDelay_ = config_.fixedDelayFrames < 0 ? config_.bufferFrames : config_.fixedDelayFrames;
  SetRate(config_.sampleRate);
  channels_[0] = std::make_unique<MixerChannel>(*this, 0);
  channelCount_.store(1, std::memory_order_release);
  for (int i = 0; i < kSlots; ++i) freeVoices_[i] = static_cast<std::uint16_t>(kSlots - 1 - i);
  // Slot 0 means "no slot".
  for (std::uint32_t slot = kPositionSlots - 1; slot >= 1; --slot) freePositionSlots_.push_back(slot);
  captureScratch_.resize(8192);
}

Mixer::~Mixer() {
  device_.Close();
  (void)StopCapture();
  Mixer* self = this;
  currentMixer.compare_exchange_strong(self, nullptr);
}

Mixer* Mixer::Current() { return currentMixer.load(std::memory_order_acquire); }
void Mixer::SetCurrent(Mixer* mixer) { currentMixer.store(mixer, std::memory_order_release); }

Status Mixer::OpenDevice() {
  if (device_.id != 0) return {};
  static bool isWarned = false;
  const auto fallBack = [this](const std::string& reason) -> Status {
    if (!isWarned) Log::Warning("No audio device (" + reason + "); running without sound");
    isWarned = true;
    isIdleClockRunning_ = true;
    idleLastNs_ = MonotonicNs();
    return Fail("No audio device: " + reason);
  };
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return fallBack(SDL_GetError());
  SDL_AudioSpec want{};
  want.freq = config_.sampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = static_cast<Uint16>(config_.bufferFrames);
  want.callback = DeviceCallback;
  want.userdata = this;
  SDL_AudioSpec have{};
  const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (id == 0) {
    const std::string reason = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return fallBack(reason);
  }
  device_.id = id;
  SetRate(have.freq);
  clock_ = MonotonicNs;
  isIdleClockRunning_ = false;
  Log::Info("Audio device open: " + std::to_string(have.freq) + " Hz, " + std::to_string(have.samples) +
            " frames per buffer");
  SDL_PauseAudioDevice(id, 0);
  return {};
}

void Mixer::SetRate(int sampleRate) {
  config_.sampleRate = sampleRate;
  deviceClock_ = DeviceClock(sampleRate);
  fadeFrames_ = std::max(1, static_cast<int>(std::lround(kFadeSeconds * sampleRate)));
  // Frame k of a fade plays at (fadeFrames - k) / (fadeFrames + 1): the first is
  // already below the voice's level, the last one step above silence.
  fadeStep_ = 1.0f / static_cast<float>(fadeFrames_ + 1);
}

void Mixer::SetClock(std::function<std::int64_t()> clock) { clock_ = std::move(clock); }

Mixer::RequestTime::RequestTime(std::int64_t timeNs) : previous_(requestTimeNs) { requestTimeNs = timeNs; }
Mixer::RequestTime::~RequestTime() { requestTimeNs = previous_; }

std::int64_t Mixer::NowNs() const {
  if (requestTimeNs >= 0) return requestTimeNs;
  if (clock_) return clock_();
  // Pull mode: the sample clock, so a headless run is the same every time.
  return static_cast<std::int64_t>(
      std::llround(static_cast<double>(rendered_.load(std::memory_order_acquire)) * 1e9 / config_.sampleRate));
}

void Mixer::Update() {
  MainChannel().Collect();
  if (isIdleClockRunning_) {
    // No sound card: the mix still runs for the time that passed, so voices end,
    // positions move and a capture still records.
    const std::int64_t now = MonotonicNs();
    idleCarryFrames_ += static_cast<double>(now - idleLastNs_) * config_.sampleRate / 1e9;
    idleLastNs_ = now;
    idleCarryFrames_ = std::min(idleCarryFrames_, static_cast<double>(config_.sampleRate));
    idleScratch_.resize(static_cast<std::size_t>(config_.bufferFrames) * 2);
    while (idleCarryFrames_ >= config_.bufferFrames) {
      RenderOnAudioThread(idleScratch_.data(), config_.bufferFrames, NowNs());
      idleCarryFrames_ -= config_.bufferFrames;
    }
    MainChannel().Collect();
  }
  DrainCapture();
}

void Mixer::RenderFrames(float* out, int frames) {
  if (frames <= 0) return;
  RenderOnAudioThread(out, frames, NowNs());
  DrainCapture();
}

MixerChannel* Mixer::OpenChannel() {
  const int count = channelCount_.load(std::memory_order_relaxed);
  if (count == kMaxChannels) return nullptr;
  channels_[count] = std::make_unique<MixerChannel>(*this, static_cast<std::uint32_t>(count));
  channelCount_.store(count + 1, std::memory_order_release);
  return channels_[count].get();
}

std::uint32_t Mixer::AcquirePositionSlot() {
  if (freePositionSlots_.empty()) return 0;
  const std::uint32_t slot = freePositionSlots_.back();
  freePositionSlots_.pop_back();
  positionSlots_[slot].store(0, std::memory_order_relaxed);
  return slot;
}

void Mixer::ReleasePositionSlot(std::uint32_t slot) {
  if (slot != 0 && slot < kPositionSlots) freePositionSlots_.push_back(slot);
}

std::uint64_t Mixer::ReadPositionSlot(std::uint32_t slot) const {
  if (slot == 0 || slot >= kPositionSlots) return 0;
  return positionSlots_[slot].load(std::memory_order_acquire);
}

std::uint64_t Mixer::PackPosition(std::uint32_t sequence, std::int64_t frame) {
  constexpr std::uint64_t kMask = (std::uint64_t{1} << kFrameBits) - 1;
  return (static_cast<std::uint64_t>(sequence & 0xFFFFFF) << kFrameBits) | (static_cast<std::uint64_t>(frame) & kMask);
}

CommandWaitStats Mixer::CommandWaits() const {
  CommandWaitStats stats;
  stats.count = waitCount_.load(std::memory_order_acquire);
  stats.maxNs = waitMaxNs_.load(std::memory_order_relaxed);
  for (int i = 0; i < CommandWaitStats::kBuckets; ++i)
    stats.buckets[i] = waitBuckets_[i].load(std::memory_order_relaxed);
  return stats;
}

Status Mixer::StartCapture(const std::string& path) {
  if (auto stopped = StopCapture(); !stopped) return stopped;
  if (!captureRing_) captureRing_ = std::make_unique<CaptureRing>();
  // Whatever a previous capture left behind does not belong to this one.
  while (captureRing_->PopSome(captureScratch_.data(), captureScratch_.size()) > 0) {
  }
  auto writer = std::make_unique<WavStreamWriter>();
  if (auto opened = writer->Open(path, 2, config_.sampleRate, WavStreamWriter::Sample::Float); !opened) return opened;
  captureWriter_ = std::move(writer);
  captureDropped_.store(0, std::memory_order_relaxed);
  isCapturing_.store(true, std::memory_order_release);
  return {};
}

Status Mixer::StopCapture() {
  if (!captureWriter_) return {};
  isCapturing_.store(false, std::memory_order_release);
  DrainCapture();
  const std::int64_t dropped = captureDropped_.load(std::memory_order_relaxed);
  if (dropped > 0) Log::Warning("Audio capture lost " + std::to_string(dropped / 2) + " frames (main thread too slow)");
  auto status = captureWriter_->Close();
  captureWriter_.reset();
  return status;
}

void Mixer::DrainCapture() {
  if (!captureWriter_ || !captureRing_) return;
  for (;;) {
    const std::size_t got = captureRing_->PopSome(captureScratch_.data(), captureScratch_.size());
    if (got == 0) break;
    if (auto written = captureWriter_->Write(captureScratch_.data(), static_cast<std::int64_t>(got / 2)); !written) {
      Log::Error("Audio capture stopped: " + written.error().message);
      isCapturing_.store(false, std::memory_order_release);
      (void)captureWriter_->Close();
      captureWriter_.reset();
      return;
    }
  }
}

// ---- the audio thread ----

void Mixer::RecordWaitOnAudioThread(std::int64_t waitNs) {
  waitNs = std::max<std::int64_t>(waitNs, 0);
  const auto bucket = std::min<std::int64_t>(waitNs / CommandWaitStats::kBucketNs, CommandWaitStats::kBuckets - 1);
  waitBuckets_[bucket].fetch_add(1, std::memory_order_relaxed);
  if (waitNs > waitMaxNs_.load(std::memory_order_relaxed)) waitMaxNs_.store(waitNs, std::memory_order_relaxed);
  waitCount_.fetch_add(1, std::memory_order_release);
}

void Mixer::RenderOnAudioThread(float* out, int frames, std::int64_t callbackNs) {
  const std::int64_t blockStart = rendered_.load(std::memory_order_relaxed);
  deviceClock_.StampOnAudioThread(blockStart, callbackNs);
  DrainCommandsOnAudioThread(blockStart, callbackNs);

  // The block is mixed in stretches between the samples where timed commands
  // act, so a stop or a change lands on its own sample and not at the block's
  // edge.
  std::fill(out, out + static_cast<std::ptrdiff_t>(frames) * 2, 0.0f);
  const std::int64_t blockEnd = blockStart + frames;
  int due = 0;
  int from = 0;
  for (;;) {
    const bool isDue = due < pendingCount_ && pending_[due].sample < blockEnd;
    const int to = isDue ? static_cast<int>(std::max(pending_[due].sample - blockStart, std::int64_t{from})) : frames;
    if (to > from) MixRangeOnAudioThread(out, blockStart, from, to);
    if (!isDue) break;
    const std::int64_t at = pending_[due].sample;
    while (due < pendingCount_ && pending_[due].sample == at) ApplyOnAudioThread(pending_[due++]);
    from = to;
  }
  if (due > 0) {
    std::move(pending_.begin() + due, pending_.begin() + pendingCount_, pending_.begin());
    pendingCount_ -= due;
  }

  int kept = 0;
  for (int i = 0; i < activeCount_; ++i) {
    const std::uint16_t index = activeVoices_[i];
    Voice& voice = voices_[index];
    if (voice.positionSlot != 0)
      positionSlots_[voice.positionSlot].store(PackPosition(voice.sequence, voice.position), std::memory_order_release);
    if (voice.state == Voice::State::Ended) {
      // The producer frees the clip only on this report, so the voice keeps its
      // slot until the report fits in the ring.
      const MixerEvent event{MixerEvent::Kind::VoiceEnded, voice.tag, voice.clip};
      if (channels_[voice.channel]->PushEventOnAudioThread(event)) {
        voice = Voice{};
        freeVoices_[freeCount_++] = index;
        continue;
      }
    }
    activeVoices_[kept++] = index;
  }
  activeCount_ = kept;

  for (int i = 0; i < frames * 2; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
  if (isCapturing_.load(std::memory_order_acquire) && captureRing_) {
    const auto samples = static_cast<std::size_t>(frames) * 2;
    const std::size_t pushed = captureRing_->PushSome(out, samples);
    if (pushed < samples)
      captureDropped_.fetch_add(static_cast<std::int64_t>(samples - pushed), std::memory_order_relaxed);
  }
  activeCountPublished_.store(activeCount_, std::memory_order_relaxed);
  rendered_.store(blockEnd, std::memory_order_release);
}

void Mixer::DrainCommandsOnAudioThread(std::int64_t blockStart, std::int64_t callbackNs) {
  const int channelCount = channelCount_.load(std::memory_order_acquire);
  for (int c = 0; c < channelCount; ++c) {
    MixerChannel& channel = *channels_[c];
    MixerCommand command;
    // A start may schedule a steal, so there is always room for one more; what
    // does not fit waits in the ring, in order, and acts late rather than never.
    while (pendingCount_ < kPendingCommands && channel.PopCommandOnAudioThread(command)) {
      const std::uint64_t order = nextOrder_++;
      if (command.kind == MixerCommand::Kind::Start) {
        RecordWaitOnAudioThread(callbackNs - command.timeNs);
        StartOnAudioThread(command, static_cast<std::uint32_t>(c), blockStart, order);
        continue;
      }
      const std::int64_t at =
          config_.startAtNextBuffer ? blockStart : deviceClock_.SampleAtOnAudioThread(command.timeNs) + fixedDelay_;
      // Too late for its sample: it acts at once.
      ScheduleOnAudioThread(Timed{.command = command, .sample = std::max(at, blockStart), .order = order});
    }
  }
}

void Mixer::ScheduleOnAudioThread(const Timed& timed) {
  // Requests arrive nearly in time order, so the insertion point is almost
  // always the end.
  int i = pendingCount_++;
  for (; i > 0 && pending_[i - 1].sample > timed.sample; --i) pending_[i] = pending_[i - 1];
  pending_[i] = timed;
}

void Mixer::StartOnAudioThread(const MixerCommand& command, std::uint32_t channel, std::int64_t blockStart,
                               std::uint64_t order) {
  const AudioClip* clip = command.clip;
  std::int64_t start =
      config_.startAtNextBuffer ? blockStart : deviceClock_.SampleAtOnAudioThread(command.timeNs) + fixedDelay_;
  start += std::max<std::int64_t>(command.extraDelayFrames, 0);
  // A request that reaches us too late for its sample plays at once rather than
  // not at all.
  start = std::max(start, blockStart);
  if (!clip || clip->frames() == 0 || !StealOnAudioThread(start, order)) {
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
  voice.step = (static_cast<std::uint64_t>(clip->sampleRate()) << 32) / static_cast<std::uint64_t>(config_.sampleRate);
  voice.position = std::clamp<std::int64_t>(command.position, 0, voice.frames - 1);
  voice.startSample = start;
  voice.order = order;
  voice.tag = command.tag;
  voice.gain = command.gain;
  voice.sourceGain = command.sourceGain;
  voice.loop = command.loop;
  voice.primary = command.primary;
  voice.channel = channel;
  voice.positionSlot = command.positionSlot < kPositionSlots ? command.positionSlot : 0;
  voice.sequence = command.sequence;
  activeVoices_[activeCount_++] = index;
  ++playingCount_;
}

bool Mixer::StealOnAudioThread(std::int64_t sample, std::uint64_t order) {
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
    ScheduleOnAudioThread(
        Timed{.command = {}, .sample = sample, .order = order, .victim = victim, .victimOrder = voices_[victim].order});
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
  if (!channels_[voice.channel]->PushEventOnAudioThread(
          MixerEvent{MixerEvent::Kind::VoiceEnded, voice.tag, voice.clip}))
    return false;
  voice = Voice{};
  activeVoices_[cut] = activeVoices_[--activeCount_];
  freeVoices_[freeCount_++] = index;
  return true;
}

void Mixer::StopVoiceOnAudioThread(Voice& voice, std::int64_t sample) {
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

void Mixer::ApplyOnAudioThread(const Timed& timed) {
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
          voice.fraction = 0;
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

void Mixer::MixRangeOnAudioThread(float* out, std::int64_t blockStart, int from, int to) {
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

bool Mixer::MixVoiceOnAudioThread(Voice& voice, float* out, int begin, int end) {
  const float gain = voice.gain * voice.sourceGain;
  const bool isFading = voice.state == Voice::State::Fading;
  float* target = out + static_cast<std::ptrdiff_t>(begin) * 2;
  std::int64_t left = end - begin;
  const int channels = voice.channels;
  if (voice.step == (std::uint64_t{1} << 32)) {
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
  // Another rate: linear interpolation between neighbouring frames; a loop
  // interpolates across its seam into its first frame.
  //
  // Between callbacks the rest of the program has pushed the clip out of the
  // caches. The interpolation loop is too long for the processor to look a
  // cache line ahead by itself, so a voice alone would wait for its lines one
  // after another; asked for up front, they arrive together.
  const std::int64_t reach = static_cast<std::int64_t>((static_cast<std::uint64_t>(left) * voice.step) >> 32) + 2;
  const std::int64_t inClip = std::min(reach, voice.frames - voice.position);
  PrefetchLines(voice.data + voice.position * channels, inClip * channels);
  if (voice.loop && inClip < reach) PrefetchLines(voice.data, (reach - inClip) * channels);
  constexpr float kScale = 1.0f / 4294967296.0f;
  for (std::int64_t i = 0; i < left; ++i) {
    if (voice.position >= voice.frames) {
      if (!voice.loop) return false;
      voice.position %= voice.frames;
    }
    std::int64_t next = voice.position + 1;
    if (next >= voice.frames) next = voice.loop ? 0 : voice.position;
    const float t = static_cast<float>(voice.fraction) * kScale;
    const float* a = voice.data + voice.position * channels;
    const float* b = voice.data + next * channels;
    float g = gain;
    if (isFading) g *= static_cast<float>(voice.fadeLeft--) * fadeStep_;
    const float l = (a[0] + (b[0] - a[0]) * t) * g;
    const float r = channels == 2 ? (a[1] + (b[1] - a[1]) * t) * g : l;
    target[2 * i] += l;
    target[2 * i + 1] += r;
    const std::uint64_t advanced = voice.fraction + voice.step;
    voice.position += static_cast<std::int64_t>(advanced >> 32);
    voice.fraction = static_cast<std::uint32_t>(advanced);
  }
  if (voice.position >= voice.frames) {
    if (!voice.loop) return false;
    voice.position %= voice.frames;
  }
  return true;
}

}  // namespace dp
