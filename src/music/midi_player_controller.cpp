/*
 * Records the volume asked for and the playing flag; until Init has run, Play, Stop and
 * ChangeVolume return without changing either.
 */
#include "music/midi_player_controller.h"

namespace dp {

void MidiPlayerController::Init() { isInit_ = true; }

void MidiPlayerController::Play(const std::string& path, float vol) {
  if (!isInit_ || path.empty()) return;
  volume_ = vol;
}

void MidiPlayerController::Stop() {
  if (!isInit_) return;
  isPlaying_ = false;
}

void MidiPlayerController::ChangeVolume(float vol) {
  if (!isInit_) return;
  volume_ = vol;
}

}  // namespace dp
