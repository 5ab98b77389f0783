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
  channels_[0] = std::make_unique<MixerChannel>(*this, 0);
  channelCount_.store(1, std::memory_order_release);
  for (int i = 0; i < kVoices; ++i) freeVoices_[i] = static_cast<std::uint16_t>(kVoices - 1 - i);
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
  config_.sampleRate = have.freq;
  deviceClock_ = DeviceClock(have.freq);
  clock_ = MonotonicNs;
  isIdleClockRunning_ = false;
  Log::Info("Audio device open: " + std::to_string(have.freq) + " Hz, " + std::to_string(have.samples) +
            " frames per buffer");
  SDL_PauseAudioDevice(id, 0);
  return {};
}

void Mixer::SetClock(std::function<std::int64_t()> clock) { clock_ = std::move(clock); }

std::int64_t Mixer::NowNs() const {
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

  const int channelCount = channelCount_.load(std::memory_order_acquire);
  for (int c = 0; c < channelCount; ++c) {
    MixerChannel& channel = *channels_[c];
    MixerCommand command;
    while (channel.PopCommandOnAudioThread(command)) {
      if (command.kind == MixerCommand::Kind::Start) {
        RecordWaitOnAudioThread(callbackNs - command.timeNs);
        StartOnAudioThread(command, static_cast<std::uint32_t>(c), blockStart);
      } else {
        ApplyOnAudioThread(command);
      }
    }
  }

  std::fill(out, out + static_cast<std::ptrdiff_t>(frames) * 2, 0.0f);
  int kept = 0;
  for (int i = 0; i < activeCount_; ++i) {
    const std::uint16_t index = activeVoices_[i];
    Voice& voice = voices_[index];
    if (!voice.ended) {
      const std::int64_t offset = voice.startSample - blockStart;
      if (offset < frames &&
          !MixVoiceOnAudioThread(voice, out, static_cast<int>(std::max<std::int64_t>(offset, 0)), frames)) {
        voice.ended = true;
      }
      if (voice.positionSlot != 0)
        positionSlots_[voice.positionSlot].store(PackPosition(voice.sequence, voice.position),
                                                 std::memory_order_release);
    }
    if (voice.ended) {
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
  rendered_.store(blockStart + frames, std::memory_order_release);
}

void Mixer::StartOnAudioThread(const MixerCommand& command, std::uint32_t channel, std::int64_t blockStart) {
  const AudioClip* clip = command.clip;
  if (freeCount_ == 0 || !clip || clip->frames() == 0) {
    // No voice left: the request is dropped, and said so at once so its clip is
    // not held for nothing.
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
  voice.tag = command.tag;
  voice.gain = command.gain;
  voice.sourceGain = command.sourceGain;
  voice.loop = command.loop;
  voice.primary = command.primary;
  voice.channel = channel;
  voice.positionSlot = command.positionSlot < kPositionSlots ? command.positionSlot : 0;
  voice.sequence = command.sequence;
  std::int64_t start =
      config_.startAtNextBuffer ? blockStart : deviceClock_.SampleAtOnAudioThread(command.timeNs) + fixedDelay_;
  start += std::max<std::int64_t>(command.extraDelayFrames, 0);
  // A request that reaches us too late for its sample plays at once rather than
  // not at all.
  voice.startSample = std::max(start, blockStart);
  activeVoices_[activeCount_++] = index;
}

void Mixer::ApplyOnAudioThread(const MixerCommand& command) {
  for (int i = 0; i < activeCount_; ++i) {
    Voice& voice = voices_[activeVoices_[i]];
    if (voice.ended) continue;
    const bool all = command.kind == MixerCommand::Kind::StopAll;
    if (!all && voice.tag != command.tag) continue;
    switch (command.kind) {
      case MixerCommand::Kind::Stop:
      case MixerCommand::Kind::StopAll:
        voice.ended = true;
        break;
      case MixerCommand::Kind::StopPrimary:
        if (voice.primary) voice.ended = true;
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

bool Mixer::MixVoiceOnAudioThread(Voice& voice, float* out, int offset, int frames) {
  const float gain = voice.gain * voice.sourceGain;
  float* target = out + static_cast<std::ptrdiff_t>(offset) * 2;
  std::int64_t left = frames - offset;
  const int channels = voice.channels;
  if (voice.step == (std::uint64_t{1} << 32)) {
    while (left > 0) {
      const std::int64_t chunk = std::min(left, voice.frames - voice.position);
      MixPlain(target, voice.data + voice.position * channels, chunk, channels, gain);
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
    const float l = (a[0] + (b[0] - a[0]) * t) * gain;
    const float r = channels == 2 ? (a[1] + (b[1] - a[1]) * t) * gain : l;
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
