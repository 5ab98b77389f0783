/*
 * Turns the board's requests into static calls on one Java class that Init looks up. Call forwards
 * the void methods and isPlaying asks for its answer directly; both do nothing until init_ is set
 * and javaClass_ is filled. Init also ties the player to the app's pause and resume, and OnDestroy
 * undoes both. Status words come back the other way, through the method registered in the
 * constructor, and are passed on to the board.
 */
#include "music/midi_player_controller.h"

#include <charconv>
#include <cmath>

#include "board/board_playback.h"
#include "platform/toast.h"
#include "services/bridge/bridge.h"
#include "services/device/device.h"
#include "services/l10n/localization.h"
#include "services/log/log.h"

namespace dp {

std::string MidiPlayerController::comMediaPlayer = "com.drumpads.media.MediaPlayerBridge";

MidiPlayerController::MidiPlayerController() {
  RegisterMethod(kReceiveMethod, [this](const std::string& message) { ReceiveFromAndroid(message); });
}

// The listeners go first, so no pause or resume follows the release. "Destroy" has to be sent
// while init_ and javaClass_ are still set, since Call drops it otherwise.
void MidiPlayerController::OnDestroy() {
  RemoveListeners();
  if (init_) Call("Destroy");
  init_ = false;
  javaClass_.reset();
}

void MidiPlayerController::RemoveListeners() {
  if (pauseListener_ != 0) Device::Instance().RemoveListener(pauseListener_);
  if (resumeListener_ != 0) Device::Instance().RemoveListener(resumeListener_);
  pauseListener_ = resumeListener_ = 0;
}

void MidiPlayerController::Init() {
  if (init_ || Device::Instance().IsPreview()) return;
  // Set before the lookup, so a class that is not found is not looked up again by a later Init. In
  // preview mode it stays false.
  init_ = true;
  auto found = Bridge::Current().FindClass(comMediaPlayer);
  if (!found) {
    // Without the class every call stays a no-op, as before Init.
    Log::Error("MidiPlayerController class not found " + comMediaPlayer + ": " + found.error().message);
    return;
  }
  javaClass_ = *found;
  Call("InitPlayer", {JavaActivity{}});
  // The callbacks hold a weak handle: one that finds the controller gone does nothing.
  WeakHandle<MidiPlayerController> self(this);
  pauseListener_ = Device::Instance().OnPause([self] {
    if (auto* player = self.Get()) player->Pause();
  });
  resumeListener_ = Device::Instance().OnResume([self] {
    if (auto* player = self.Get()) player->Resume();
  });
}

void MidiPlayerController::Call(const std::string& method, const BridgeArgs& args) {
  if (!init_ || !javaClass_) return;
  auto done = Bridge::Current().CallVoid(*javaClass_, method, args);
  if (!done) Log::Error("MidiPlayerController " + method + " failed: " + done.error().message);
}

std::string MidiPlayerController::VolumeText(float vol) {
  // Shortest text that reads back as the same float: 100 for 1.0, 50 for 0.5.
  const float percent = vol * 100.0f;
  // An infinite or NaN volume is sent as "0". Nothing is clamped: 1.5 gives "150".
  if (!std::isfinite(percent)) return "0";
  char text[32];
  auto [end, error] = std::to_chars(text, text + sizeof(text), percent);
  if (error != std::errc()) return "0";
  return std::string(text, end);
}

JavaMap MidiPlayerController::CreateJavaMapFromDictainary(const std::map<std::string, std::string>& parameters) {
  // The bridge carries the map whole; its entries become the Java strings
  // put into a java.util.HashMap on the other side.
  JavaMap map;
  for (const auto& [key, value] : parameters) map.entries[key] = value;
  return map;
}

void MidiPlayerController::Play(const std::string& path, float vol) {
  if (!init_) return;
  // Both values travel as strings: a volume of 0.5 arrives under "Vol" as "50".
  Call("Play", {CreateJavaMapFromDictainary({{"Path", path}, {"Vol", VolumeText(vol)}})});
}

void MidiPlayerController::Stop() { Call("Stop"); }
void MidiPlayerController::Pause() { Call("Pause"); }
void MidiPlayerController::Resume() { Call("Resume"); }

bool MidiPlayerController::isPlaying() {
  // A missing class or a failed call counts as not playing.
  if (!init_ || !javaClass_) return false;
  auto playing = Bridge::Current().CallBool(*javaClass_, "isPlaying");
  if (!playing) {
    Log::Error("MidiPlayerController isPlaying failed: " + playing.error().message);
    return false;
  }
  return *playing;
}

void MidiPlayerController::ChangeVolume(float vol) {
  if (!init_) return;
  Call("SetVolume", {VolumeText(vol)});
}

void MidiPlayerController::ReceiveFromAndroid(const std::string& message) {
  Log::Info("Player Message " + message);
  // The player says why in its own log line; the user hears silence and is told.
  if (message == "ERROR") Toast::Show("The song cannot be played");
  // "ERROR" is passed on as well, after the toast.
  if (auto* board = boardPlayback.Get()) board->EventMidiPlayer(message);
}

}  // namespace dp
