#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/midi_hand_off.h"
#include "app/program_options.h"
#include "app/signal_exit.h"
#include "services/audio/audio_drivers.h"
#include "services/device/app_version.h"
#include "services/engine/main_thread_queue.h"

namespace {

// Long enough for the settings flush of a loop that answers.
constexpr std::chrono::milliseconds kQuitGrace{3000};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  auto options = dp::ProgramOptions::Parse(args);
  if (!options) {
    std::fprintf(stderr, "drumpads: %s\n\n%s", options.error().message.c_str(), dp::ProgramOptions::Usage().c_str());
    return 2;
  }
  if (options->version) {
    std::printf("drumpads %s\n", dp::kAppVersion);
    return 0;
  }
  if (options->help) {
    std::fputs(dp::ProgramOptions::Usage().c_str(), stdout);
    return 0;
  }
  if (options->midiList) {
    std::fputs(dp::MidiHandOff::DescribeInputs().c_str(), stdout);
    return 0;
  }
  // Our handlers replace SDL's, which only post a quit event that a stuck
  // main loop would never read; set before anything starts SDL.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  dp::SignalExit::Install(kQuitGrace, [] {
    // A headless frame waits for open requests; the quit must not.
    dp::MainThreadQueue::Instance().StopWaiting();
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  });
  if (options->listAudioDevices || options->audioDevice) {
    const std::string driver = options->audioDriver.value_or(dp::AudioDrivers::kDefault);
    if (options->listAudioDevices) {
      std::puts("audio output devices (for --audio-device), by driver (for --audio-driver):");
      const std::vector<std::string> drivers =
          options->audioDriver ? std::vector<std::string>{driver} : dp::AudioDrivers::Names();
      for (const std::string& each : drivers) {
        auto devices = dp::AudioDrivers::Devices(each);
        if (!devices) {
          std::printf("%s: does not start (%s)\n", each.c_str(), devices.error().message.c_str());
          continue;
        }
        std::printf("%s:\n", each.c_str());
        for (const std::string& name : *devices) std::printf("  %s\n", name.c_str());
        if (devices->empty()) std::puts("  (none listed; the driver's default is used)");
      }
      SDL_Quit();
      return 0;
    }
    // A driver that does not start is no fault of the flags: the run goes on
    // silently and says which back end failed.
    auto devices = dp::AudioDrivers::Devices(driver);
    if (devices && std::find(devices->begin(), devices->end(), *options->audioDevice) == devices->end()) {
      std::fprintf(stderr, "drumpads: no audio output device \"%s\" for driver %s (--audio-devices lists them)\n",
                   options->audioDevice->c_str(), driver.c_str());
      SDL_Quit();
      return 2;
    }
  }
  int code = 0;
  {
    dp::App app(std::move(*options));
    code = app.Run();
  }
  SDL_Quit();
  return code;
}
