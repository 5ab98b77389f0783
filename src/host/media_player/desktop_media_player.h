#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "services/bridge/bridge_component.h"
#include "services/bridge/bridge_registry.h"
#include "services/engine/main_thread_queue.h"

namespace dp {

class Mixer;
class MusicRing;

// The desktop stand-in for the media player: MIDI files through FluidSynth
// with a General MIDI soundfont, OGG and MP3 songs through libsndfile, each
// decoded block by block on a thread of its own into a ring that the mixer
// pulls on the audio thread, so the music sounds under the pads, at the music
// volume, through the same output.
//
// Calls (the bridge's): "InitPlayer", "Play" (a map with "Path" and "Vol", the
// volume in percent as decimal text), "Stop", "Pause", "Resume", "isPlaying",
// "SetVolume" (percent as text), "Destroy". Status words go back as messages
// "ReceiveFromAndroid" to the receiver object: "PLAY" once the song sounds,
// "FINISH" when it has played out, "ERROR" (with a log line) when the file
// cannot be played or the soundfont is missing, and "STOP", "PAUSE",
// "RESUME" after those calls.
//
// Plays through the mixer current at each Play; without one nothing sounds
// and the song still runs its course.
//
// Threads: every method is for the main thread (the bridge calls it
// synchronously); the decoding thread is the player's own.
class DesktopMediaPlayer : public BridgeComponent {
 public:
  // The soundfont for MIDI, a setting with Debian's General MIDI soundfont
  // as its default.
  static std::string soundfontPath;
  static constexpr const char* kDefaultSoundfont = "/usr/share/sounds/sf2/default-GM.sf2";

  explicit DesktopMediaPlayer(std::string receiverName, Mixer* mixer = nullptr);
  ~DesktopMediaPlayer() override;

  Result<BridgeValue> CallStatic(const std::string& method, const BridgeArgs& args) override;

  void Play(const std::string& path, float volume);
  void Stop();
  void Pause();
  void Resume();
  bool IsPlaying() const;
  void SetVolume(float volume);
  void Destroy();

  // For benchmarks and tests: frames the song has sent to the mixer, and how
  // often the ring ran dry while music was due.
  std::int64_t PlayedFrames() const;
  std::int64_t Underruns() const;

 private:
  struct Session;
  Mixer* ActiveMixer();
  void EndSession();
  void Send(const std::string& word) const;
  static void Decode(std::shared_ptr<Session> session, std::shared_ptr<MusicRing> ring, WorkTicket ticket,
                     std::string path, int rate, std::string soundfont, std::string receiver);

  std::string receiverName_;
  Mixer* fixedMixer_ = nullptr;
  Mixer* mixer_ = nullptr;  // the mixer the ring is attached to
  std::shared_ptr<MusicRing> ring_;
  std::shared_ptr<Session> session_;
  std::thread worker_;
  std::int64_t sessionUnderruns_ = 0;  // the ring's count when the session began
  float volume_ = 1.0f;
  bool isPaused_ = false;
  bool isDestroyed_ = false;
};

// Serves the media player under className; its status messages go to the
// object named receiverName.
void RegisterDesktopMediaPlayer(BridgeRegistry& registry, const std::string& className,
                                const std::string& receiverName);

}  // namespace dp
