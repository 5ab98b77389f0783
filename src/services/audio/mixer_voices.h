#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "services/audio/command_schedule.h"
#include "services/audio/mixer_command.h"

namespace dp {

class AudioClip;
class MixerChannel;

// The mixer's preallocated voices: starting, stealing, stopping with a fade,
// and summing them into the bus. Clips reach it at the output's rate, so a
// voice is a scaled add of its samples.
//
// A stopped voice fades out over its fade length instead of being cut, which
// would click. When every voice is busy a new start takes the place of the
// oldest one-shot (a loop only if nothing but loops sound); the one giving way
// fades out in a spare slot of its own, so the new voice never waits for it.
//
// Audio thread only (the thread that renders), apart from SetFade before
// rendering starts and ActiveCount on any thread.
class MixerVoices {
 public:
  // Voices that may sound at once; a start beyond them steals the oldest.
  static constexpr int kVoices = 256;
  // Slots beyond kVoices where stolen voices fade out.
  static constexpr int kFadeSlots = 32;
  static constexpr int kSlots = kVoices + kFadeSlots;

  // Where ended voices are reported (each channel's event ring) and positions
  // published (slot 0 means none).
  MixerVoices(const std::array<std::unique_ptr<MixerChannel>, 4>& channels, std::atomic<std::uint64_t>* positionSlots,
              std::uint32_t positionSlotCount);

  void SetFade(int fadeFrames);
  int fadeFrames() const { return fadeFrames_; }

  // A new voice of command's clip at sample; a steal it needs is scheduled on
  // schedule. A start that gets no voice is reported ended at once.
  void StartOnAudioThread(const MixerCommand& command, std::uint32_t channel, std::int64_t start, std::uint64_t order,
                          CommandSchedule& schedule);
  // A timed command (or a planned steal) acting at its sample.
  void ApplyOnAudioThread(const TimedCommand& timed);
  // Sums every voice into out[from..to) of the block that starts at blockStart.
  void MixRangeOnAudioThread(float* out, std::int64_t blockStart, int from, int to);
  // After a block: positions published, ended voices reported and freed.
  void ReportOnAudioThread();

  int ActiveCount() const { return activeCountPublished_.load(std::memory_order_relaxed); }

 private:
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
    std::int64_t position = 0;  // clip frame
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

  // Makes room for a start at sample when every voice is busy; false when none
  // can be had.
  bool StealOnAudioThread(std::int64_t sample, std::uint64_t order, CommandSchedule& schedule);
  void StopVoiceOnAudioThread(Voice& voice, std::int64_t sample);
  // Mixes voice into out[begin..end); false when the voice has played out.
  bool MixVoiceOnAudioThread(Voice& voice, float* out, int begin, int end);
  bool ReportEndedOnAudioThread(const Voice& voice);

  const std::array<std::unique_ptr<MixerChannel>, 4>& channels_;
  std::atomic<std::uint64_t>* positionSlots_;
  std::uint32_t positionSlotCount_;
  int fadeFrames_ = 1;
  float fadeStep_ = 0.5f;  // gain lost per frame of a fade

  std::array<Voice, kSlots> voices_{};
  std::array<std::uint16_t, kSlots> freeVoices_{};
  int freeCount_ = kSlots;
  std::array<std::uint16_t, kSlots> activeVoices_{};
  int activeCount_ = 0;
  int playingCount_ = 0;  // voices in State::Playing
  std::atomic<int> activeCountPublished_{0};
};

}  // namespace dp
