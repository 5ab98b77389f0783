#include "music/midi_player_controller.h"

namespace dp {

void MidiPlayerController::Init() {
  isInit_ = true;
  calls_.push_back("Init");
}

void MidiPlayerController::Play(const std::string& path, float vol) {
  if (!isInit_) return;
  calls_.push_back("Play " + path + " " + std::to_string(vol));
}

void MidiPlayerController::Stop() {
  if (!isInit_) return;
  isPlaying_ = false;
  calls_.push_back("Stop");
}

void MidiPlayerController::ChangeVolume(float vol) {
  if (!isInit_) return;
  calls_.push_back("ChangeVolume " + std::to_string(vol));
}

}  // namespace dp
