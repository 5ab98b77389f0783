#pragma once

// Keeps only what the board needs from the media player bridge until the full controller exists.

#include <string>

#include "services/engine/component.h"

namespace dp {

// The board's way to the media player that plays MIDI files and songs. Every
// call is harmless before Init. Main thread only.
class MidiPlayerController : public Component {
 public:
  void Init();
  void Play(const std::string& path, float vol);
  void Stop();
  bool isPlaying() const { return isPlaying_; }
  void ChangeVolume(float vol);

  bool IsInit() const { return isInit_; }
  // The last volume asked for, 1 until then.
  float Volume() const { return volume_; }
  // The player's own report of whether it sounds.
  void SetPlaying(bool playing) { isPlaying_ = playing; }

 private:
  bool isInit_ = false;
  bool isPlaying_ = false;
  float volume_ = 1;
};

}  // namespace dp
