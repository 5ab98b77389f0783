#pragma once

#include <cstdint>
#include <vector>

#include "services/audio/spsc_ring.h"

namespace dp {

// What the main thread asks of the metronome. Plain data, copied through a
// lock-free ring; it acts at timeNs plus the mixer's fixed delay, as a pad's
// start does, so a click and a strike requested at one moment sound together.
struct ClickCommand {
  enum class Kind : std::uint8_t {
    Start,   // beat 0 (an accent) at its sample, then one beat every 60/bpm s
    Change,  // tempo, beats a bar and level from the next beat on
    Stop,    // no beat from its sample on; a sounding click plays out
  };
  Kind kind = Kind::Stop;
  int bpm = 120;
  int beatsPerBar = 4;
  float gain = 1.0f;
  std::int64_t timeNs = 0;
};

// The metronome's clicks, generated inside the mix on the mixer's own sample
// clock: beat n of a run sits exactly n * 60 * rate / bpm samples (rounded
// down) after the run's first beat, so successive clicks are one period apart
// to the sample and never drift, however long the run and whatever the
// buffer size or the frame loop does. The first beat of each bar is the
// accent (higher and louder). The clicks pass the master stage with the rest
// of the mix and are nobody's voice: no take or export holds them.
//
// Threads: SetRate before rendering starts (or while no device runs); Send on
// the main thread; the OnAudioThread methods on the thread that renders. No
// lock, no allocation on the audio thread.
class ClickTrack {
 public:
  static constexpr int kMinBpm = 40;
  static constexpr int kMaxBpm = 240;
  static constexpr int kMinBeatsPerBar = 1;
  static constexpr int kMaxBeatsPerBar = 12;
  static constexpr double kClickSeconds = 0.04;
  static constexpr float kClickLevel = 0.45f;
  static constexpr float kAccentLevel = 0.7f;

  // The offset of beat `beats` from the beat a run counts from, in samples.
  static std::int64_t BeatOffset(std::int64_t beats, int bpm, int rate);
  // The click (or the accent) at rate, mono, starting at its full level on its
  // first sample so that its onset is the sample it was placed at.
  static std::vector<float> MakeClick(int rate, bool isAccent);

  explicit ClickTrack(int rate);
  void SetRate(int rate);

  // False when the ring is full: nothing was sent.
  bool Send(const ClickCommand& command) { return commands_.Push(command); }

  bool PopCommandOnAudioThread(ClickCommand& command) { return commands_.Pop(command); }
  // command acting at sample (never before the block being rendered).
  void ApplyOnAudioThread(const ClickCommand& command, std::int64_t sample);
  // Adds the clicks that sound in the block [blockStart, blockStart + frames)
  // to interleaved stereo out.
  void MixOnAudioThread(float* out, std::int64_t blockStart, int frames);

  bool IsRunningOnAudioThread() const { return isRunning_; }
  // The sample of the next beat not yet started; meaningful while running.
  std::int64_t NextBeatSampleOnAudioThread() const;

 private:
  struct Sounding {
    std::int64_t start = 0;
    bool isAccent = false;
    float gain = 0.0f;
    bool isSet = false;
  };
  void MixClickOnAudioThread(float* out, std::int64_t blockStart, int frames, const Sounding& click) const;

  static constexpr std::size_t kRingSize = 64;
  SpscRing<ClickCommand, kRingSize> commands_;
  int rate_ = 0;
  std::vector<float> click_;
  std::vector<float> accent_;

  // The run: beat nextBeat_ lies BeatOffset(nextBeat_ - anchorBeat_) after
  // anchor_, at bpm_.
  bool isRunning_ = false;
  std::int64_t anchor_ = 0;
  std::int64_t anchorBeat_ = 0;
  std::int64_t nextBeat_ = 0;
  int bpm_ = 120;
  int beatsPerBar_ = 4;
  int beatInBar_ = 0;  // of the next beat
  float gain_ = 1.0f;
  std::int64_t stopAt_ = INT64_MAX;
  Sounding last_;
};

}  // namespace dp
