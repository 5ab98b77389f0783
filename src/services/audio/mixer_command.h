#pragma once

#include <cstdint>

namespace dp {

class AudioClip;

// What a producer thread asks of the mixer's audio thread. Plain data, copied
// through a lock-free ring; the clip it names is kept alive by the sending
// channel until the audio thread reports the voice ended. Every kind acts at
// timeNs plus the mixer's fixed delay, on voices started by earlier commands.
struct MixerCommand {
  enum class Kind : std::uint8_t {
    Start,        // a new voice of clip under tag
    Stop,         // every voice of tag, with a short fade-out
    StopPrimary,  // the primary voice of tag (a source's own clip, not its one-shots), faded likewise
    SetVolume,    // the source gain of every voice of tag
    SetPosition,  // the play position of the primary voice of tag, in clip frames
    SetLoop,      // whether the primary voice of tag loops
    StopAll,
  };

  Kind kind = Kind::Stop;
  bool loop = false;
  bool primary = false;
  std::uint64_t tag = 0;
  const AudioClip* clip = nullptr;
  float gain = 1.0f;                  // this voice's own gain (a one-shot's scale)
  float sourceGain = 1.0f;            // the gain of the source it belongs to
  std::int64_t timeNs = 0;            // when the request was made, on the mixer's clock
  std::int64_t extraDelayFrames = 0;  // a deliberate delay on top of the fixed one, in output frames
  std::int64_t position = 0;          // clip frame
  std::uint32_t positionSlot = 0;     // where the audio thread reports the primary's position; 0 = none
  std::uint32_t sequence = 0;         // tells a slot's report of this request from an older one
};

// A primary voice's position as the audio thread reports it: the low 24 bits
// of its request's sequence number above its clip frame.
inline constexpr int kPositionFrameBits = 40;
inline constexpr std::uint64_t PackVoicePosition(std::uint32_t sequence, std::int64_t frame) {
  constexpr std::uint64_t kMask = (std::uint64_t{1} << kPositionFrameBits) - 1;
  return (static_cast<std::uint64_t>(sequence & 0xFFFFFF) << kPositionFrameBits) |
         (static_cast<std::uint64_t>(frame) & kMask);
}

// What the audio thread tells the channel that started a voice.
struct MixerEvent {
  enum class Kind : std::uint8_t { VoiceEnded };
  Kind kind = Kind::VoiceEnded;
  std::uint64_t tag = 0;
  const AudioClip* clip = nullptr;
};

}  // namespace dp
