#include "services/audio/mixer.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "services/audio/audio_clip.h"
#include "services/audio/mixer_stream.h"
#include "services/audio/sdl_audio_output.h"
#include "services/log/log.h"

namespace dp {
namespace {

std::atomic<Mixer*> currentMixer{nullptr};

std::int64_t MonotonicNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string DeviceLabel(const std::string& name) { return name.empty() ? "default" : "\"" + name + "\""; }

}  // namespace

Mixer::Mixer(MixerConfig config, std::unique_ptr<AudioOutput> output)
    : config_(config),
      requestedDelay_(config.fixedDelayFrames),
      positionSlots_(std::make_unique<std::atomic<std::uint64_t>[]>(kPositionSlots)),
      voices_(channels_, positionSlots_.get(), kPositionSlots),
      deviceClock_(std::clamp(config.sampleRate, AudioClip::kMinRate, AudioClip::kMaxRate)),
      clicks_(std::clamp(config.sampleRate, AudioClip::kMinRate, AudioClip::kMaxRate)),
      output_(output ? std::move(output) : std::make_unique<SdlAudioOutput>()) {
  config_.sampleRate = 0;  // SetFormat sets every rate-bound part
  SetFormat(std::clamp(config.sampleRate, AudioClip::kMinRate, AudioClip::kMaxRate), config.bufferFrames);
  channels_[0] = std::make_unique<MixerChannel>(*this, 0);
  channelCount_.store(1, std::memory_order_release);
  // Slot 0 means "no slot".
  for (std::uint32_t slot = kPositionSlots - 1; slot >= 1; --slot) freePositionSlots_.push_back(slot);
  for (auto& slot : streamSlots_) slot.store(nullptr, std::memory_order_relaxed);
}

Mixer::~Mixer() {
  output_->Close();
  (void)StopCapture();
  Mixer* self = this;
  currentMixer.compare_exchange_strong(self, nullptr);
}

Mixer* Mixer::Current() { return currentMixer.load(std::memory_order_acquire); }
void Mixer::SetCurrent(Mixer* mixer) { currentMixer.store(mixer, std::memory_order_release); }

std::vector<std::string> Mixer::OutputDeviceNames() { return SdlAudioOutput().DeviceNames(); }

double Mixer::DeviceSecondsAt(std::int64_t ns) const { return output_->IsOpen() ? output_->DeviceSecondsAt(ns) : -1.0; }

bool Mixer::HasDevice() const { return output_->IsOpen(); }

void Mixer::SetFormat(int sampleRate, int bufferFrames, int latencyFrames) {
  config_.bufferFrames = std::clamp(bufferFrames, 16, kMaxBufferFrames);
  outputLatency_ = std::clamp(latencyFrames, 0, kMaxBufferFrames);
  const int rendered = requestedDelay_ < 0 ? config_.bufferFrames + MasterBus::kLookAheadFrames
                                           : std::max(requestedDelay_, MasterBus::kLookAheadFrames);
  // What the output reports past its period is heard that much later; the
  // voices are placed as before and the delay says when they are heard.
  fixedDelay_ = rendered + outputLatency_;
  placementDelay_ = rendered - MasterBus::kLookAheadFrames;
  if (sampleRate == config_.sampleRate) return;
  config_.sampleRate = sampleRate;
  deviceClock_ = DeviceClock(sampleRate);
  voices_.SetFade(static_cast<int>(std::lround(kFadeSeconds * sampleRate)));
  bus_.SetRate(sampleRate);
  clicks_.SetRate(sampleRate);
}

Status Mixer::OpenOutput(bool allowRateChange) {
  auto opened = output_->Open(deviceName_, {.sampleRate = config_.sampleRate, .bufferFrames = config_.bufferFrames},
                              allowRateChange, &Mixer::DeviceRenderOnAudioThread, this);
  if (!opened) return std::unexpected(opened.error());
  // Callbacks have not started: the rate-bound parts may still change.
  SetFormat(opened->sampleRate, opened->bufferFrames, opened->latencyFrames);
  Log::Info("Audio device " + DeviceLabel(deviceName_) + " open: " + std::to_string(opened->sampleRate) + " Hz, " +
            std::to_string(opened->bufferFrames) + " frames per buffer, output latency " +
            std::to_string(outputLatency_) + " frames, fixed delay " + std::to_string(fixedDelay_) + " frames");
  output_->Start();
  return {};
}

Status Mixer::OpenDevice(const std::string& deviceName) {
  if (output_->IsOpen()) return {};
  deviceName_ = deviceName;
  if (auto opened = OpenOutput(true); !opened) {
    static bool isWarned = false;
    if (!isWarned) Log::Warning("No audio device (" + opened.error().message + "); running without sound");
    isWarned = true;
    isIdleClockRunning_ = true;
    idleLastNs_ = WallNs();
    return std::unexpected(opened.error());
  }
  // A back end may already be calling back: they read this flag, never a
  // clock object the main thread is still writing.
  isMonotonic_.store(true, std::memory_order_release);
  isDeviceWanted_ = true;
  isDeviceLost_ = false;
  isIdleClockRunning_ = false;
  return {};
}

void Mixer::DeviceRenderOnAudioThread(void* self, float* stereo, int frames) {
  // Stamped first: the placement of every request in this buffer hangs on it.
  auto* mixer = static_cast<Mixer*>(self);
  const std::int64_t now = mixer->NowNs();
  mixer->RenderOnAudioThread(stereo, frames, now);
}

void Mixer::SetClock(std::function<std::int64_t()> clock) { clock_ = std::move(clock); }

std::int64_t Mixer::NowNs() const {
  if (clock_) return clock_();
  if (isMonotonic_.load(std::memory_order_acquire)) return MonotonicNs();
  // Pull mode: the sample clock, so a headless run is the same every time.
  return static_cast<std::int64_t>(
      std::llround(static_cast<double>(rendered_.load(std::memory_order_acquire)) * 1e9 / config_.sampleRate));
}

std::int64_t Mixer::WallNs() const { return clock_ ? clock_() : MonotonicNs(); }

void Mixer::Update() {
  MainChannel().Collect();
  WatchDevice();
  if (isIdleClockRunning_) {
    RenderIdle();
    MainChannel().Collect();
  }
  capture_.Drain();
  // A detached stream is free once a block has been rendered since, or when no
  // device thread renders at all.
  const std::int64_t rendered = rendered_.load(std::memory_order_acquire);
  std::erase_if(retiredStreams_,
                [&](const Retired& retired) { return !output_->IsOpen() || retired.renderedAt != rendered; });
}

void Mixer::WatchDevice() {
  if (!isDeviceWanted_) return;
  const std::int64_t now = WallNs();
  if (!isDeviceLost_) {
    if (!output_->IsLost()) return;
    Log::Warning("Audio device " + DeviceLabel(deviceName_) + " went away; playing on silently until it is back");
    output_->Close();
    isDeviceLost_ = true;
    isIdleClockRunning_ = true;
    idleLastNs_ = now;
    idleCarryFrames_ = 0.0;
    nextReopenNs_ = now + kReopenIntervalNs;
    return;
  }
  if (now < nextReopenNs_) return;
  nextReopenNs_ = now + kReopenIntervalNs;
  if (!deviceName_.empty()) {
    const auto names = output_->DeviceNames();
    if (std::find(names.begin(), names.end(), deviceName_) == names.end()) return;
  }
  // The clips are converted to the running rate, so the device comes back at
  // that rate (the back end converts if it must).
  if (auto opened = OpenOutput(false); !opened) return;
  Log::Info("Audio device " + DeviceLabel(deviceName_) + " is back");
  isDeviceLost_ = false;
  isIdleClockRunning_ = false;
}

void Mixer::RenderIdle() {
  // No sound card: the mix still runs for the time that passed, so voices end,
  // positions move and a capture still records.
  const std::int64_t now = WallNs();
  idleCarryFrames_ += static_cast<double>(now - idleLastNs_) * config_.sampleRate / 1e9;
  idleLastNs_ = now;
  idleCarryFrames_ = std::clamp(idleCarryFrames_, 0.0, static_cast<double>(config_.sampleRate));
  idleScratch_.resize(static_cast<std::size_t>(config_.bufferFrames) * 2);
  while (idleCarryFrames_ >= config_.bufferFrames) {
    RenderOnAudioThread(idleScratch_.data(), config_.bufferFrames, NowNs());
    idleCarryFrames_ -= config_.bufferFrames;
  }
}

void Mixer::RenderFrames(float* out, int frames) {
  if (frames <= 0) return;
  for (auto& stream : streams_)
    if (stream) stream->WaitForFrames(frames);
  RenderOnAudioThread(out, frames, NowNs());
  capture_.Drain();
}

MixerChannel* Mixer::OpenChannel() {
  const int count = channelCount_.load(std::memory_order_relaxed);
  if (count == kMaxChannels) return nullptr;
  channels_[count] = std::make_unique<MixerChannel>(*this, static_cast<std::uint32_t>(count));
  channelCount_.store(count + 1, std::memory_order_release);
  return channels_[count].get();
}

bool Mixer::AttachStream(std::shared_ptr<MixerStream> stream) {
  if (!stream) return false;
  for (int i = 0; i < kMaxStreams; ++i) {
    if (streams_[i]) continue;
    streams_[i] = std::move(stream);
    streamSlots_[i].store(streams_[i].get(), std::memory_order_release);
    return true;
  }
  return false;
}

void Mixer::DetachStream(const MixerStream* stream) {
  for (int i = 0; i < kMaxStreams; ++i) {
    if (!stream || streams_[i].get() != stream) continue;
    streamSlots_[i].store(nullptr, std::memory_order_release);
    // The block being rendered may have read the slot before it was cleared.
    retiredStreams_.push_back({std::move(streams_[i]), rendered_.load(std::memory_order_acquire)});
    streams_[i].reset();
  }
  if (!output_->IsOpen()) retiredStreams_.clear();
}

void Mixer::SetMusicVolume(float volume) {
  musicVolume_.store(std::clamp(volume, 0.0f, 1.0f), std::memory_order_relaxed);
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

Status Mixer::StartCapture(const std::string& path) { return capture_.Start(path, config_.sampleRate); }

Status Mixer::StopCapture() { return capture_.Stop(); }

// ---- the audio thread ----

void Mixer::RenderOnAudioThread(float* out, int frames, std::int64_t callbackNs) {
  const std::int64_t blockStart = rendered_.load(std::memory_order_relaxed);
  deviceClock_.StampOnAudioThread(blockStart, callbackNs);
  DrainCommandsOnAudioThread(blockStart, callbackNs);
  DrainClicksOnAudioThread(blockStart);

  // The block is mixed in stretches between the samples where timed commands
  // act, so a stop or a change lands on its own sample and not at the block's
  // edge.
  std::fill(out, out + static_cast<std::ptrdiff_t>(frames) * 2, 0.0f);
  const std::int64_t blockEnd = blockStart + frames;
  int due = 0;
  int from = 0;
  const int pending = schedule_.CountOnAudioThread();
  for (;;) {
    const bool isDue = due < pending && schedule_.AtOnAudioThread(due).sample < blockEnd;
    const int to =
        isDue ? static_cast<int>(std::max(schedule_.AtOnAudioThread(due).sample - blockStart, std::int64_t{from}))
              : frames;
    if (to > from) voices_.MixRangeOnAudioThread(out, blockStart, from, to);
    if (!isDue) break;
    const std::int64_t at = schedule_.AtOnAudioThread(due).sample;
    while (due < pending && schedule_.AtOnAudioThread(due).sample == at)
      voices_.ApplyOnAudioThread(schedule_.AtOnAudioThread(due++));
    from = to;
  }
  schedule_.DropFirstOnAudioThread(due);
  voices_.ReportOnAudioThread();

  MixStreamsOnAudioThread(out, frames);
  clicks_.MixOnAudioThread(out, blockStart, frames);
  bus_.ProcessOnAudioThread(out, frames);
  capture_.PushOnAudioThread(out, frames);
  rendered_.store(blockEnd, std::memory_order_release);
}

void Mixer::MixStreamsOnAudioThread(float* out, int frames) {
  const float target = musicVolume_.load(std::memory_order_relaxed);
  for (auto& slot : streamSlots_) {
    if (MixerStream* stream = slot.load(std::memory_order_acquire))
      stream->MixOnAudioThread(out, frames, musicGainApplied_, target);
  }
  musicGainApplied_ = target;
}

void Mixer::DrainClicksOnAudioThread(std::int64_t blockStart) {
  ClickCommand command;
  while (clicks_.PopCommandOnAudioThread(command)) {
    const std::int64_t at =
        config_.startAtNextBuffer ? blockStart : deviceClock_.SampleAtOnAudioThread(command.timeNs) + placementDelay_;
    clicks_.ApplyOnAudioThread(command, std::max(at, blockStart));
  }
}

void Mixer::DrainCommandsOnAudioThread(std::int64_t blockStart, std::int64_t callbackNs) {
  const int channelCount = channelCount_.load(std::memory_order_acquire);
  for (int c = 0; c < channelCount; ++c) {
    MixerChannel& channel = *channels_[c];
    MixerCommand command;
    // A start may schedule a steal, so there is always room for one more; what
    // does not fit waits in the ring, in order, and acts late rather than never.
    while (schedule_.HasRoomOnAudioThread() && channel.PopCommandOnAudioThread(command)) {
      const std::uint64_t order = nextOrder_++;
      const std::int64_t at =
          config_.startAtNextBuffer ? blockStart : deviceClock_.SampleAtOnAudioThread(command.timeNs) + placementDelay_;
      if (command.kind == MixerCommand::Kind::Start) {
        schedule_.RecordWaitOnAudioThread(callbackNs - command.timeNs);
        if (command.clip && command.clip->sampleRate() != config_.sampleRate) {
          // The channel converts every clip to the output's rate; one that
          // slipped past plays nothing rather than at the wrong pitch.
          (void)channel.PushEventOnAudioThread(MixerEvent{MixerEvent::Kind::VoiceEnded, command.tag, command.clip});
          continue;
        }
        // A request that reaches us too late for its sample plays at once
        // rather than not at all.
        const std::int64_t start = std::max(at + std::max<std::int64_t>(command.extraDelayFrames, 0), blockStart);
        voices_.StartOnAudioThread(command, static_cast<std::uint32_t>(c), start, order, schedule_);
        continue;
      }
      // Too late for its sample: it acts at once.
      schedule_.ScheduleOnAudioThread(
          TimedCommand{.command = command, .sample = std::max(at, blockStart), .order = order});
    }
  }
}

}  // namespace dp
