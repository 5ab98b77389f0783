/*
 * Picks a back end by plain string comparison: "jack" gets the JACK client and any other name goes
 * to SDL, so Make and Devices also take names that IsKnown would refuse.
 */
#include "services/audio/audio_drivers.h"

#include <algorithm>

#include "services/audio/jack_audio_output.h"
#include "services/audio/sdl_audio_output.h"

namespace dp {

const std::vector<std::string>& AudioDrivers::Names() {
  static const std::vector<std::string> names = {kDefault, "jack", "pipewire", "pulseaudio", "alsa"};
  return names;
}

bool AudioDrivers::IsKnown(const std::string& driver) {
  return std::find(Names().begin(), Names().end(), driver) != Names().end();
}

std::unique_ptr<AudioOutput> AudioDrivers::Make(const std::string& driver, bool autoConnect) {
  if (driver == "jack") return std::make_unique<JackAudioOutput>(autoConnect);
  // Here and in Devices the word "default" is swapped for an empty name, so the SDL output is not
  // handed it as a driver.
  return std::make_unique<SdlAudioOutput>(driver == kDefault ? "" : driver);
}

Result<std::vector<std::string>> AudioDrivers::Devices(const std::string& driver) {
  if (driver == "jack") return JackAudioOutput().ListDevices();
  return SdlAudioOutput(driver == kDefault ? "" : driver).ListDevices();
}

std::string AudioDrivers::Label(const std::string& driver) {
  if (driver == "jack") return "JACK";
  if (driver == kDefault || driver.empty()) return "SDL";
  return "SDL (" + driver + ")";
}

}  // namespace dp
