#pragma once

#include <string>

namespace dp {

// The media player as the board drives it: MIDI files to drum along to. The
// player sits above the board and implements this; the screen links the two,
// and the player's status words come back through BoardPlayback::EventMidiPlayer.
// Main thread only.
class BoardMusic {
 public:
  virtual void Init() = 0;
  virtual void Play(const std::string& path, float vol) = 0;
  virtual void Stop() = 0;
  virtual bool isPlaying() = 0;
  virtual void ChangeVolume(float vol) = 0;

 protected:
  ~BoardMusic() = default;
};

}  // namespace dp
