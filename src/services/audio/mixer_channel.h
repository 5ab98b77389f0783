#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "services/audio/mixer_command.h"
#include "services/audio/spsc_ring.h"

namespace dp {

class AudioClip;
class Mixer;

// One producer's road to the audio thread: commands in, events back, and the
// clips its voices may still read. Each channel belongs to exactly one producer
// thread (the main thread's channel, or an input thread's); every method without
// the OnAudioThread suffix is called only on that thread.
class MixerChannel {
 public:
  static constexpr std::size_t kRingSize = 2048;

  MixerChannel(Mixer& mixer, std::uint32_t index) : mixer_(mixer), index_(index) {}
  MixerChannel(const MixerChannel&) = delete;
  MixerChannel& operator=(const MixerChannel&) = delete;

  // Sends a command stamped with the mixer's clock now (unless it carries its own
  // time); a Start retains its clip. A clip at another rate than the mixer's is
  // converted here, on the producer's thread, once per clip (the result is
  // kept while the clip lives, and let go at the first Collect after);
  // loaders convert up front (ClipConverter) so a tap never waits for it. False when the ring is full or the clip
  // cannot be converted: nothing was sent.
  bool Send(MixerCommand command, const std::shared_ptr<const AudioClip>& clip = nullptr);
  bool Send(MixerCommand command, const std::shared_ptr<const AudioClip>& clip, std::int64_t timeNs);

  // Reads the audio thread's reports: ended voices drop their clip, and a clip no
  // voice of this channel reads any more is released here, on the producer side.
  void Collect();
  // Voices of tag started here that have not ended yet (as of the last Collect),
  // waiting ones included.
  int VoicesOfTag(std::uint64_t tag) const;
  std::size_t RetainedClips() const { return retained_.size(); }

  std::uint32_t index() const { return index_; }

  // Measurement: called on the producer's thread right after a command entered
  // a channel's ring (benchmarks time the road of a touch with it). Set before
  // any producer runs; null: none.
  using SendObserver = void (*)(const MixerCommand& command);
  static void SetSendObserver(SendObserver observer);

  bool PopCommandOnAudioThread(MixerCommand& command) { return commands_.Pop(command); }
  bool PushEventOnAudioThread(const MixerEvent& event) { return events_.Push(event); }

 private:
  struct Converted {
    std::weak_ptr<const AudioClip> source;
    std::shared_ptr<const AudioClip> clip;
    bool isWrapped = false;
  };
  std::shared_ptr<const AudioClip> AtMixerRate(const std::shared_ptr<const AudioClip>& clip, bool isLoop);

  struct Retained {
    std::shared_ptr<const AudioClip> clip;
    int voices = 0;
  };

  Mixer& mixer_;
  std::uint32_t index_;
  SpscRing<MixerCommand, kRingSize> commands_;
  SpscRing<MixerEvent, kRingSize> events_;
  std::unordered_map<const AudioClip*, Retained> retained_;
  std::unordered_map<std::uint64_t, int> tagVoices_;
  std::unordered_map<const AudioClip*, Converted> converted_;
};

}  // namespace dp
