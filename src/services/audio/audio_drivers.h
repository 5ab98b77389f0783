#pragma once

#include <memory>
#include <string>
#include <vector>

#include "services/audio/audio_output.h"
#include "services/result.h"

namespace dp {

// The audio back ends one may name: "default" (SDL's choice, or
// SDL_AUDIODRIVER's), "jack" (a client of the JACK server, PipeWire's JACK layer
// included), and SDL's "pipewire", "pulseaudio" and "alsa" drivers.
class AudioDrivers {
 public:
  static constexpr const char* kDefault = "default";

  static const std::vector<std::string>& Names();
  static bool IsKnown(const std::string& driver);
  // autoConnect: a JACK client connects itself to the playback ports.
  static std::unique_ptr<AudioOutput> Make(const std::string& driver, bool autoConnect = true);
  // The driver's output devices, or why it does not start.
  static Result<std::vector<std::string>> Devices(const std::string& driver);
  // How the log and the player name the back end: "JACK", "SDL (pulseaudio)".
  static std::string Label(const std::string& driver);
};

}  // namespace dp
