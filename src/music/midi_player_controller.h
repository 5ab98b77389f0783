#pragma once

// Keeps only what the board needs from the media player bridge until the full controller exists.

#include <string>
#include <vector>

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
  // What the board asked for, in order, for those who watch the board.
  const std::vector<std::string>& Calls() const { return calls_; }
  // The player's own report of whether it sounds.
  void SetPlaying(bool playing) { isPlaying_ = playing; }

 private:
  bool isInit_ = false;
  bool isPlaying_ = false;
  std::vector<std::string> calls_;
};

}  // namespace dp
