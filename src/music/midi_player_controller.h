#pragma once

// The board's bridge to the media player outside the app, which plays MIDI
// files and songs (OGG, MP3) as backing music.
//
// Every operation is one static call of the Java class named in
// comMediaPlayer. Nothing reaches the player before Init has run on the
// device, and nothing ever does in preview mode; a failed Java call is logged
// and swallowed, so a broken player costs the music, never the board.
//
// The player reports its status ("PLAY", "PAUSE", "RESUME", "STOP", "FINISH",
// "ERROR") by a message "ReceiveFromAndroid" to the object hosting this
// controller, which the screen names kReceiverName; the board follows those
// words (BoardPlayback::EventMidiPlayer). When the app goes to the background the
// player pauses, when it comes back it resumes, and the board screen's end
// releases it.
//
// Main thread only.

#include <map>
#include <optional>
#include <string>

#include "board/board_music.h"
#include "services/bridge/bridge_value.h"
#include "services/engine/component.h"
#include "services/engine/weak_handle.h"

namespace dp {

class BoardPlayback;

class MidiPlayerController : public Component, public BoardMusic {
 public:
  // The name of the node that hosts the controller, where the player's
  // status messages go.
  static constexpr const char* kReceiverName = "MidiPlayerController";
  static constexpr const char* kReceiveMethod = "ReceiveFromAndroid";

  // The fully qualified Java class of the media player; the desktop registers
  // its own player under this name.
  static std::string comMediaPlayer;

  // --- links set up with the screen
  WeakHandle<BoardPlayback> boardPlayback;

  MidiPlayerController();

  void OnDestroy() override;

  void Init() override;
  // Plays the file at path at vol (1.0 = full), replacing what plays.
  void Play(const std::string& path, float vol) override;
  void Stop() override;
  void Pause();
  void Resume();
  bool isPlaying() override;
  void ChangeVolume(float vol) override;
  // A status word from the player.
  void ReceiveFromAndroid(const std::string& message);

  // The play parameters as the Java map the player takes.
  static JavaMap CreateJavaMapFromDictainary(const std::map<std::string, std::string>& parameters);
  // A volume as the player reads it: vol × 100 in percent, as decimal text.
  static std::string VolumeText(float vol);

  bool IsInit() const { return init_; }

 private:
  void Call(const std::string& method, const BridgeArgs& args = {});
  void RemoveListeners();

  bool init_ = false;
  std::optional<JavaClass> javaClass_;
  int pauseListener_ = 0;
  int resumeListener_ = 0;
};

}  // namespace dp
