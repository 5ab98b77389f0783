#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "services/audio/device_clock.h"
#include "services/audio/mixer_channel.h"
#include "services/audio/spsc_ring.h"
#include "services/result.h"

namespace dp {

class AudioClip;
class WavStreamWriter;

struct MixerConfig {
  int sampleRate = 48000;
  // Frames per device callback; also the fixed delay from a request to its sound
  // unless fixedDelayFrames says otherwise.
  int bufferFrames = 256;
  int fixedDelayFrames = -1;  // -1: one buffer period
  // Start voices at the start of the next buffer instead of at their request time
  // plus the fixed delay. Only there to show what the placement is worth.
  bool startAtNextBuffer = false;
};

// How long commands waited in the ring before the audio thread saw them.
struct CommandWaitStats {
  static constexpr int kBucketNs = 10'000;
  static constexpr int kBuckets = 1000;  // up to 10 ms; the last bucket holds everything above
  std::int64_t count = 0;
  std::int64_t maxNs = 0;
  std::int64_t PercentileNs(double fraction) const;
  std::array<std::uint32_t, kBuckets> buckets{};
};

// The program's one mixer: stereo float output, preallocated voices, commands
// from producers through lock-free rings. Every command that changes what sounds
// (start, stop, volume, position, loop) takes effect exactly at the time its
// request was made plus a fixed delay (one buffer period), placed to the sample
// inside the buffer, so taps and stops keep their rhythm whatever the buffer
// size. Commands of equal time act in the order they were sent: a stop and a
// start of one tag at one time hand over on the same sample.
//
// A stopped voice fades out over kFadeSeconds instead of being cut, which would
// click. When every voice is busy a new start takes the place of the oldest
// one-shot (a loop only if nothing but loops sound); the one giving way fades out
// in a spare slot of its own, so the new voice never waits for it.
//
// It runs on the SDL audio device (OpenDevice) or in pull mode, where the program
// renders frames itself (RenderFrames) and time is the mixer's own sample clock
// unless SetClock says otherwise.
//
// Threads: methods suffixed OnAudioThread run only on the thread that renders
// (the device callback, or the pull-mode caller) and never lock or allocate.
// Everything else is for the main thread; other producer threads talk to the
// mixer only through a channel of their own (OpenChannel).
class Mixer {
 public:
  // Voices that may sound at once; a start beyond them steals the oldest.
  static constexpr int kVoices = 256;
  // Slots beyond kVoices where stolen voices fade out.
  static constexpr int kFadeSlots = 32;
  static constexpr int kSlots = kVoices + kFadeSlots;
  // Timed commands held on the audio thread until their sample; more wait in
  // the rings.
  static constexpr int kPendingCommands = 1024;
  static constexpr double kFadeSeconds = 0.003;
  static constexpr int kMaxChannels = 4;
  static constexpr int kPositionSlots = 1024;
  static constexpr int kMaxBufferFrames = 4096;

  explicit Mixer(MixerConfig config = {});
  ~Mixer();
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  // The process-wide mixer that application code plays through; may be null.
  static Mixer* Current();
  static void SetCurrent(Mixer* mixer);

  // Opens the default SDL output device (SDL_AUDIODRIVER picks the driver). On
  // failure the mixer keeps running without sound and says so once in the log;
  // the device may change the sample rate, so call this before playing anything.
  Status OpenDevice();
  bool HasDevice() const { return device_.id != 0; }

  // Frame step on the main thread: collects the audio thread's reports and
  // writes pending capture. Without a device and outside pull mode it also runs
  // the mix for the time that passed, so voices end as they would with sound.
  void Update();

  // Pull mode: renders frames of interleaved stereo into out (frames * 2 floats).
  void RenderFrames(float* out, int frames);
  // The time source stamped on requests and callbacks, in ns; set before use.
  // Default: the monotonic clock with a device, the sample clock in pull mode.
  void SetClock(std::function<std::int64_t()> clock);
  std::int64_t NowNs() const;

  // While one lives, every request made on its thread is stamped with timeNs
  // (on the mixer's clock) instead of now: the window loop wraps the handling
  // of an input event in one, so a touch sounds at the moment it arrived plus
  // the fixed delay, however long it waited for the loop. Producer threads
  // only; the audio thread never sees it.
  class RequestTime {
   public:
    explicit RequestTime(std::int64_t timeNs);
    ~RequestTime();
    RequestTime(const RequestTime&) = delete;
    RequestTime& operator=(const RequestTime&) = delete;

   private:
    std::int64_t previous_;
  };

  // Writes everything the mixer outputs from now on to a float WAV file.
  Status StartCapture(const std::string& path);
  Status StopCapture();

  // The main thread's channel; other threads open their own before they start.
  MixerChannel& MainChannel() { return *channels_[0]; }
  // Null when every channel is taken.
  MixerChannel* OpenChannel();

  // A tag no one else uses, for a group of voices (a source, a pad).
  std::uint64_t NewTag() { return nextTag_++; }

  // Main thread: a slot where the audio thread reports one voice's position.
  std::uint32_t AcquirePositionSlot();
  void ReleasePositionSlot(std::uint32_t slot);
  // Any thread: the packed report of a slot; see PackPosition.
  std::uint64_t ReadPositionSlot(std::uint32_t slot) const;
  static std::uint64_t PackPosition(std::uint32_t sequence, std::int64_t frame);
  static std::uint32_t SequenceOf(std::uint64_t packed) { return static_cast<std::uint32_t>(packed >> kFrameBits); }
  static std::int64_t FrameOf(std::uint64_t packed) {
    return static_cast<std::int64_t>(packed & ((std::uint64_t{1} << kFrameBits) - 1));
  }

  int sampleRate() const { return config_.sampleRate; }
  int bufferFrames() const { return config_.bufferFrames; }
  int fixedDelayFrames() const { return fixedDelay_; }
  // Length of a stopped voice's fade-out, in output frames.
  int fadeFrames() const { return fadeFrames_; }
  std::int64_t RenderedFrames() const { return rendered_.load(std::memory_order_acquire); }
  // Voices in use, those still fading out included.
  int ActiveVoices() const { return activeCountPublished_.load(std::memory_order_relaxed); }
  CommandWaitStats CommandWaits() const;

  // The render path of the device callback: drains commands, mixes, reports.
  // callbackNs is the time the callback began, on the mixer's clock.
  void RenderOnAudioThread(float* out, int frames, std::int64_t callbackNs);

 private:
  static constexpr int kFrameBits = 40;

  struct Voice {
    enum class State : std::uint8_t {
      Playing,  // sounding or waiting for its start sample; counts towards kVoices
      Doomed,   // stolen: fades out from the sample its successor starts at
      Fading,   // stopped: fadeLeft frames to go
      Ended,    // waiting for room in its channel's event ring
    };
    const AudioClip* clip = nullptr;
    const float* data = nullptr;
    std::int64_t frames = 0;
    int channels = 1;
    std::uint64_t step = 0;      // clip frames per output frame, 32.32 fixed point
    std::int64_t position = 0;   // clip frame
    std::uint32_t fraction = 0;  // between position and position + 1, of 2^32
    std::int64_t startSample = 0;
    std::uint64_t order = 0;  // of the command that started it; later commands act on it
    std::uint64_t tag = 0;
    float gain = 1.0f;
    float sourceGain = 1.0f;
    int fadeLeft = 0;
    State state = State::Playing;
    bool loop = false;
    bool primary = false;
    std::uint32_t channel = 0;
    std::uint32_t positionSlot = 0;
    std::uint32_t sequence = 0;
  };

  // A command waiting on the audio thread for the sample it acts at. Sorted by
  // sample, then by order, so commands of equal time keep the order they were
  // sent in.
  struct Timed {
    MixerCommand command;
    std::int64_t sample = 0;
    std::uint64_t order = 0;
    int victim = -1;  // a steal: the voice slot that gives way, if it still holds victimOrder
    std::uint64_t victimOrder = 0;
  };

  void DrainCommandsOnAudioThread(std::int64_t blockStart, std::int64_t callbackNs);
  void ScheduleOnAudioThread(const Timed& timed);
  void ApplyOnAudioThread(const Timed& timed);
  void StartOnAudioThread(const MixerCommand& command, std::uint32_t channel, std::int64_t blockStart,
                          std::uint64_t order);
  // Makes room for a start at sample when every voice is busy; false when none
  // can be had.
  bool StealOnAudioThread(std::int64_t sample, std::uint64_t order);
  void StopVoiceOnAudioThread(Voice& voice, std::int64_t sample);
  // Mixes every voice over out[from..to) of the block that starts at blockStart.
  void MixRangeOnAudioThread(float* out, std::int64_t blockStart, int from, int to);
  // Mixes voice into out[begin..end); false when the voice has played out.
  bool MixVoiceOnAudioThread(Voice& voice, float* out, int begin, int end);
  void RecordWaitOnAudioThread(std::int64_t waitNs);
  void DrainCapture();
  void SetRate(int sampleRate);

  MixerConfig config_;
  int fixedDelay_;
  int fadeFrames_ = 0;
  float fadeStep_ = 0.0f;  // gain lost per frame of a fade
  std::function<std::int64_t()> clock_;
  std::atomic<std::int64_t> rendered_{0};

  std::array<std::unique_ptr<MixerChannel>, kMaxChannels> channels_;
  std::atomic<int> channelCount_{0};

  // Audio-thread state: voices, the free list, the list of those in use and
  // the timed commands not yet due.
  std::array<Voice, kSlots> voices_{};
  std::array<std::uint16_t, kSlots> freeVoices_{};
  int freeCount_ = kSlots;
  std::array<std::uint16_t, kSlots> activeVoices_{};
  int activeCount_ = 0;
  int playingCount_ = 0;  // voices in State::Playing
  std::atomic<int> activeCountPublished_{0};
  std::array<Timed, kPendingCommands> pending_{};
  int pendingCount_ = 0;
  std::uint64_t nextOrder_ = 1;
  DeviceClock deviceClock_;

  std::unique_ptr<std::atomic<std::uint64_t>[]> positionSlots_;
  std::vector<std::uint32_t> freePositionSlots_;

  std::array<std::atomic<std::uint32_t>, CommandWaitStats::kBuckets> waitBuckets_{};
  std::atomic<std::int64_t> waitCount_{0};
  std::atomic<std::int64_t> waitMaxNs_{0};

  // Capture: the audio thread copies its output here; the main thread writes it.
  using CaptureRing = SpscRing<float, (1 << 19)>;
  std::unique_ptr<CaptureRing> captureRing_;
  std::atomic<bool> isCapturing_{false};
  std::atomic<std::int64_t> captureDropped_{0};
  std::unique_ptr<WavStreamWriter> captureWriter_;
  std::vector<float> captureScratch_;

  // The SDL device id; closed (which waits for a running callback) before the
  // voices and rings it reads go away.
  struct Device {
    std::uint32_t id = 0;
    Device() = default;
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;
    ~Device() { Close(); }
    void Close();
  };
  Device device_;
  bool isIdleClockRunning_ = false;  // no device: Update renders the passing time
  std::int64_t idleLastNs_ = 0;
  double idleCarryFrames_ = 0.0;
  std::vector<float> idleScratch_;
  std::uint64_t nextTag_ = 1;
};

}  // namespace dp
