#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "services/audio/audio_output.h"

namespace dp {

// Sound through SDL's audio subsystem, on the driver named (pulseaudio,
// pipewire, alsa...) or, without one, the one SDL_AUDIODRIVER or SDL picks.
// Main thread only; the callback runs on SDL's audio thread.
class SdlAudioOutput : public AudioOutput {
 public:
  explicit SdlAudioOutput(std::string driver = "") : driver_(std::move(driver)) {}
  ~SdlAudioOutput() override { Close(); }
  SdlAudioOutput(const SdlAudioOutput&) = delete;
  SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

  std::vector<std::string> DeviceNames() override;
  // The devices, or why the driver does not start.
  Result<std::vector<std::string>> ListDevices();
  Result<Format> Open(const std::string& name, Format wanted, bool allowRateChange, Render render, void* user) override;
  void Start() override;
  void Close() override;
  bool IsOpen() const override { return id_ != 0; }
  bool IsLost() override;

 private:
  static void Callback(void* self, std::uint8_t* stream, int bytes);
  // Points SDL at the driver before its audio subsystem starts.
  void ChooseDriver() const;

  std::string driver_;
  std::uint32_t id_ = 0;
  Render render_ = nullptr;
  void* user_ = nullptr;
};

}  // namespace dp
