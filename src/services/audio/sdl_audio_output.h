#pragma once

#include <cstdint>

#include "services/audio/audio_output.h"

namespace dp {

// Sound through SDL's audio subsystem; SDL_AUDIODRIVER picks the driver.
// Main thread only; the callback runs on SDL's audio thread.
class SdlAudioOutput : public AudioOutput {
 public:
  SdlAudioOutput() = default;
  ~SdlAudioOutput() override { Close(); }
  SdlAudioOutput(const SdlAudioOutput&) = delete;
  SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

  std::vector<std::string> DeviceNames() override;
  Result<Format> Open(const std::string& name, Format wanted, bool allowRateChange, Render render, void* user) override;
  void Start() override;
  void Close() override;
  bool IsOpen() const override { return id_ != 0; }
  bool IsLost() override;

 private:
  static void Callback(void* self, std::uint8_t* stream, int bytes);

  std::uint32_t id_ = 0;
  Render render_ = nullptr;
  void* user_ = nullptr;
};

}  // namespace dp
