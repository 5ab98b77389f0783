#pragma once

#include <cstdint>
#include <memory>

namespace dp {

class AudioClip;
class Mixer;

// A sound emitter on the mixer: its own clip with volume, loop and position,
// plus one-shots mixed over it. All its voices share one tag, so Stop silences
// the clip and every one-shot still ringing. Like a play, every change is heard
// the mixer's fixed delay after the call, and a stop fades out briefly rather
// than cutting. Without a mixer (none current when it was made) every call does
// nothing. Main thread only.
class AudioSource {
 public:
  // Plays through the process-wide current mixer.
  AudioSource();
  explicit AudioSource(Mixer* mixer);
  ~AudioSource();
  AudioSource(const AudioSource&) = delete;
  AudioSource& operator=(const AudioSource&) = delete;

  // A new clip takes effect at the next Play; a sounding clip plays on. A clip
  // at another rate than the mixer's is converted here (clip() is then the
  // converted one, and positions count its frames).
  void SetClip(std::shared_ptr<const AudioClip> clip);
  const std::shared_ptr<const AudioClip>& clip() const { return clip_; }
  // Applies to everything the source plays, one-shots included.
  void SetVolume(float volume);
  // As above, heard the fixed delay after timeNs on the mixer's clock.
  void SetVolume(float volume, std::int64_t timeNs);
  float volume() const { return volume_; }
  void SetLoop(bool loop);
  bool loop() const { return loop_; }

  // Plays the clip from the start, replacing the clip's voice if it sounds.
  void Play();
  // As Play, heard the fixed delay after timeNs (on the mixer's clock) instead
  // of after now: an input that arrived earlier keeps its place in time.
  void PlayAt(std::int64_t timeNs);
  void PlayDelayed(double seconds);
  // Plays clip once at volume × the source volume, over whatever sounds already.
  void PlayOneShot(std::shared_ptr<const AudioClip> clip, float volumeScale = 1.0f);
  void PlayOneShotAt(std::shared_ptr<const AudioClip> clip, float volumeScale, std::int64_t timeNs);
  void Stop();
  // True while anything of this source sounds or waits to sound.
  bool IsPlaying();

  // The clip's play position, in seconds and in clip frames. Setting it moves a
  // sounding clip (0 restarts a loop from its beginning); otherwise it is where
  // the next Play starts.
  double time();
  void SetTime(double seconds);
  std::int64_t timeSamples();
  void SetTimeSamples(std::int64_t frame);
  void SetTimeSamples(std::int64_t frame, std::int64_t timeNs);

 private:
  void StartClip(std::int64_t extraDelayFrames, std::int64_t timeNs);

  Mixer* mixer_;
  std::uint64_t tag_ = 0;
  std::uint32_t positionSlot_ = 0;
  std::uint32_t sequence_ = 0;
  std::shared_ptr<const AudioClip> clip_;
  float volume_ = 1.0f;
  bool loop_ = false;
  std::int64_t startFrame_ = 0;      // where the next Play starts
  std::int64_t requestedFrame_ = 0;  // the position the latest request asked for
  bool hasPrimary_ = false;          // the clip's voice was started and not stopped
};

}  // namespace dp
