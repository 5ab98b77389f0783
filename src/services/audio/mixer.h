#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "services/audio/audio_capture.h"
#include "services/audio/audio_format.h"
#include "services/audio/audio_output.h"
#include "services/audio/click_track.h"
#include "services/audio/command_schedule.h"
#include "services/audio/device_clock.h"
#include "services/audio/master_bus.h"
#include "services/audio/mixer_channel.h"
#include "services/audio/mixer_voices.h"
#include "services/result.h"

namespace dp {

class MixerStream;

struct MixerConfig {
  int sampleRate = AudioFormat::kDefaultSampleRate;
  // Frames per device callback (the device may choose another size; the fixed
  // delay follows what it chose).
  int bufferFrames = AudioFormat::kDefaultBufferFrames;
  // From a request to its sound, in output frames, the master bus's look-ahead
  // included. -1: one buffer period plus the look-ahead.
  int fixedDelayFrames = -1;
  // Start voices at the start of the next buffer instead of at their request time
  // plus the fixed delay. Only there to show what the placement is worth.
  bool startAtNextBuffer = false;
};

// The program's one mixer: stereo float output, preallocated voices, commands
// from producers through lock-free rings. Every command that changes what sounds
// (start, stop, volume, position, loop) takes effect exactly at the time its
// request was made plus a fixed delay (one buffer period and the master bus's
// look-ahead), placed to the sample, so taps and stops keep their rhythm
// whatever the buffer size. Commands of equal time act in the order they were
// sent: a stop and a start of one tag at one time hand over on the same sample.
//
// Clips play at the output's rate: a clip at another rate is converted once,
// on the producer's side, before the audio thread sees it (MixerChannel::Send).
// Voices and music streams sum into one bus, and the bus passes the master
// stage (MasterBus), which limits instead of clipping; the device and the
// capture both get its output.
//
// It runs on an audio output (OpenDevice) or in pull mode, where the program
// renders frames itself (RenderFrames) and time is the mixer's own sample clock
// unless SetClock says otherwise. A device that goes away while playing is
// logged; the mix goes on silently and the device is opened again when it
// comes back.
//
// Threads: methods suffixed OnAudioThread run only on the thread that renders
// (the device callback, or the pull-mode caller) and never lock or allocate.
// Everything else is for the main thread; other producer threads talk to the
// mixer only through a channel of their own (OpenChannel).
class Mixer {
 public:
  static constexpr int kVoices = MixerVoices::kVoices;
  static constexpr int kFadeSlots = MixerVoices::kFadeSlots;
  static constexpr int kSlots = MixerVoices::kSlots;
  static constexpr int kPendingCommands = CommandSchedule::kCapacity;
  static constexpr double kFadeSeconds = 0.003;
  static constexpr int kMaxChannels = 4;
  static constexpr int kMaxStreams = 4;
  static constexpr int kPositionSlots = 1024;
  static constexpr int kMaxBufferFrames = 4096;
  // How often a lost device is looked for.
  static constexpr std::int64_t kReopenIntervalNs = 1'000'000'000;

  // output: where OpenDevice plays (SDL's audio unless given).
  explicit Mixer(MixerConfig config = {}, std::unique_ptr<AudioOutput> output = nullptr);
  ~Mixer();
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  // The process-wide mixer that application code plays through; may be null.
  static Mixer* Current();
  static void SetCurrent(Mixer* mixer);

  // The names OpenDevice accepts, from SDL's audio (SDL_AUDIODRIVER picks the
  // driver).
  static std::vector<std::string> OutputDeviceNames();

  // Opens the output device of that name (empty: the default). On failure the
  // mixer keeps running without sound and says so once in the log; the device
  // may change the sample rate and the buffer, so call this before playing
  // anything.
  Status OpenDevice(const std::string& deviceName = "");
  bool HasDevice() const;

  // Frame step on the main thread: collects the audio thread's reports, writes
  // pending capture, watches the device (lost, back again) and frees detached
  // streams. Without a device and outside pull mode it also runs the mix for
  // the time that passed, so voices end as they would with sound.
  void Update();

  // Pull mode: renders frames of interleaved stereo into out (frames * 2
  // floats), once every attached stream has them ready, so that what is heard
  // is the same however busy the machine is.
  void RenderFrames(float* out, int frames);
  // The time source stamped on requests and callbacks, in ns; set before use.
  // Default: the monotonic clock with a device, the sample clock in pull mode.
  void SetClock(std::function<std::int64_t()> clock);
  // Always now on that clock. An input that arrived earlier (a touch that
  // waited for the window loop, a MIDI note read on its own thread) carries
  // its arrival time down to the command it sends instead.
  std::int64_t NowNs() const;

  // Writes the master bus's output from now on to a float WAV file.
  Status StartCapture(const std::string& path);
  Status StopCapture();

  // The main thread's channel; other threads open their own before they start.
  MixerChannel& MainChannel() { return *channels_[0]; }
  // Null when every channel is taken.
  MixerChannel* OpenChannel();

  // A streaming source (music) mixes into the bus at the music volume from the
  // next block on; false when every stream slot is taken. Detaching stops it
  // at the next block; the mixer keeps the stream alive until the audio thread
  // can no longer be inside it.
  bool AttachStream(std::shared_ptr<MixerStream> stream);
  void DetachStream(const MixerStream* stream);
  // The gain of every stream, 0 to 1.
  void SetMusicVolume(float volume);
  float musicVolume() const { return musicVolume_.load(std::memory_order_relaxed); }

  // The metronome: command acts at its timeNs plus the fixed delay, as a
  // voice's start does. False when its ring is full.
  bool SendClick(const ClickCommand& command) { return clicks_.Send(command); }

  // A tag no one else uses, for a group of voices (a source, a pad).
  std::uint64_t NewTag() { return nextTag_++; }

  // Main thread: a slot where the audio thread reports one voice's position.
  std::uint32_t AcquirePositionSlot();
  void ReleasePositionSlot(std::uint32_t slot);
  // Any thread: the packed report of a slot; see PackPosition.
  std::uint64_t ReadPositionSlot(std::uint32_t slot) const;
  static std::uint64_t PackPosition(std::uint32_t sequence, std::int64_t frame) {
    return PackVoicePosition(sequence, frame);
  }
  static std::uint32_t SequenceOf(std::uint64_t packed) {
    return static_cast<std::uint32_t>(packed >> kPositionFrameBits);
  }
  static std::int64_t FrameOf(std::uint64_t packed) {
    return static_cast<std::int64_t>(packed & ((std::uint64_t{1} << kPositionFrameBits) - 1));
  }

  int sampleRate() const { return config_.sampleRate; }
  int bufferFrames() const { return config_.bufferFrames; }
  // From a request to its first sample heard, in output frames: the output's
  // reported latency included, which the capture does not see.
  int fixedDelayFrames() const { return fixedDelay_; }
  // Of that, what the output reports it adds after its period.
  int outputLatencyFrames() const { return outputLatency_; }
  // The open output's own clock at monotonic time ns, in seconds; negative
  // without a device or where the back end keeps none. Any thread.
  double DeviceSecondsAt(std::int64_t ns) const;
  // Length of a stopped voice's fade-out, in output frames.
  int fadeFrames() const { return voices_.fadeFrames(); }
  std::int64_t RenderedFrames() const { return rendered_.load(std::memory_order_acquire); }
  // Voices in use, those still fading out included.
  int ActiveVoices() const { return voices_.ActiveCount(); }
  CommandWaitStats CommandWaits() const { return schedule_.Waits(); }

  // The render path of the device callback: drains commands, mixes, passes the
  // master bus, reports. callbackNs is the time the callback began, on the
  // mixer's clock.
  void RenderOnAudioThread(float* out, int frames, std::int64_t callbackNs);

 private:
  static void DeviceRenderOnAudioThread(void* self, float* stereo, int frames);
  void DrainCommandsOnAudioThread(std::int64_t blockStart, std::int64_t callbackNs);
  void DrainClicksOnAudioThread(std::int64_t blockStart);
  void MixStreamsOnAudioThread(float* out, int frames);
  void SetFormat(int sampleRate, int bufferFrames, int latencyFrames = 0);
  Status OpenOutput(bool allowRateChange);
  void WatchDevice();
  void RenderIdle();
  std::int64_t WallNs() const;

  MixerConfig config_;
  int requestedDelay_;
  int fixedDelay_ = 0;
  int outputLatency_ = 0;                 // heard after the output's period, as it reports
  int placementDelay_ = 0;                // the fixed delay less the look-ahead: where voices start
  std::function<std::int64_t()> clock_;   // a test's clock, set before any device opens
  std::atomic<bool> isMonotonic_{false};  // a device is open: now is the monotonic clock
  std::atomic<std::int64_t> rendered_{0};

  std::array<std::unique_ptr<MixerChannel>, kMaxChannels> channels_;
  std::atomic<int> channelCount_{0};

  std::unique_ptr<std::atomic<std::uint64_t>[]> positionSlots_;
  std::vector<std::uint32_t> freePositionSlots_;

  // Audio-thread state.
  MixerVoices voices_;
  CommandSchedule schedule_;
  std::uint64_t nextOrder_ = 1;
  DeviceClock deviceClock_;
  MasterBus bus_;
  ClickTrack clicks_;
  float musicGainApplied_ = 1.0f;

  // Streams: the audio thread reads the slots; the main thread owns the streams
  // and retires a detached one until a block has been rendered since.
  std::array<std::atomic<MixerStream*>, kMaxStreams> streamSlots_{};
  std::array<std::shared_ptr<MixerStream>, kMaxStreams> streams_;
  struct Retired {
    std::shared_ptr<MixerStream> stream;
    std::int64_t renderedAt = 0;
  };
  std::vector<Retired> retiredStreams_;
  std::atomic<float> musicVolume_{1.0f};

  AudioCapture capture_;

  // The device: closed (which waits for a running callback) before the voices
  // and rings it reads go away.
  std::unique_ptr<AudioOutput> output_;
  std::string deviceName_;
  bool isDeviceWanted_ = false;  // OpenDevice was called and succeeded once
  bool isDeviceLost_ = false;
  std::int64_t nextReopenNs_ = 0;
  bool isIdleClockRunning_ = false;  // no device: Update renders the passing time
  std::int64_t idleLastNs_ = 0;
  double idleCarryFrames_ = 0.0;
  std::vector<float> idleScratch_;
  std::uint64_t nextTag_ = 1;
};

}  // namespace dp
