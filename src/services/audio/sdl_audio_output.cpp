#include "services/audio/sdl_audio_output.h"

#include <SDL.h>

namespace dp {
namespace {

// Holds SDL's audio subsystem for as long as it lives; SDL counts the holds.
struct AudioSubsystem {
  bool isUp = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  AudioSubsystem() = default;
  AudioSubsystem(const AudioSubsystem&) = delete;
  AudioSubsystem& operator=(const AudioSubsystem&) = delete;
  ~AudioSubsystem() {
    if (isUp) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
};

}  // namespace

void SdlAudioOutput::ChooseDriver() const {
  // Over SDL_AUDIODRIVER too: the flag is the newer word.
  if (!driver_.empty()) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver_.c_str(), SDL_HINT_OVERRIDE);
}

std::vector<std::string> SdlAudioOutput::DeviceNames() { return ListDevices().value_or(std::vector<std::string>{}); }

Result<std::vector<std::string>> SdlAudioOutput::ListDevices() {
  ChooseDriver();
  AudioSubsystem audio;
  std::vector<std::string> names;
  if (!audio.isUp) return Fail(SDL_GetError());
  // Counting asks the driver to look again, so a device plugged in since the
  // last look is there.
  const int count = SDL_GetNumAudioDevices(0);
  for (int i = 0; i < count; ++i) {
    if (const char* name = SDL_GetAudioDeviceName(i, 0)) names.emplace_back(name);
  }
  return names;
}

Result<AudioOutput::Format> SdlAudioOutput::Open(const std::string& name, Format wanted, bool allowRateChange,
                                                 Render render, void* user) {
  Close();
  ChooseDriver();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return Fail(SDL_GetError());
  render_ = render;
  user_ = user;
  SDL_AudioSpec want{};
  want.freq = wanted.sampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = static_cast<Uint16>(wanted.bufferFrames);
  want.callback = Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  const SDL_AudioDeviceID id = SDL_OpenAudioDevice(name.empty() ? nullptr : name.c_str(), 0, &want, &have,
                                                   allowRateChange ? SDL_AUDIO_ALLOW_FREQUENCY_CHANGE : 0);
  if (id == 0) {
    const std::string reason = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return Fail(reason);
  }
  id_ = id;
  return Format{.sampleRate = have.freq, .bufferFrames = have.samples};
}

void SdlAudioOutput::Start() {
  if (id_ != 0) SDL_PauseAudioDevice(id_, 0);
}

void SdlAudioOutput::Close() {
  if (id_ == 0) return;
  SDL_CloseAudioDevice(id_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  id_ = 0;
}

bool SdlAudioOutput::IsLost() {
  // SDL stops a device it has lost for good; a paused one is still ours.
  return id_ != 0 && SDL_GetAudioDeviceStatus(id_) == SDL_AUDIO_STOPPED;
}

void SdlAudioOutput::Callback(void* self, std::uint8_t* stream, int bytes) {
  auto* output = static_cast<SdlAudioOutput*>(self);
  output->render_(output->user_, reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)));
}

}  // namespace dp
