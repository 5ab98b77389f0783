#include <SDL.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/midi_hand_off.h"
#include "app/program_options.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  auto options = dp::ProgramOptions::Parse(args);
  if (!options) {
    std::fprintf(stderr, "drumpads: %s\n\n%s", options.error().message.c_str(), dp::ProgramOptions::Usage().c_str());
    return 2;
  }
  if (options->help) {
    std::fputs(dp::ProgramOptions::Usage().c_str(), stdout);
    return 0;
  }
  if (options->midiList) {
    std::fputs(dp::MidiHandOff::DescribeInputs().c_str(), stdout);
    return 0;
  }
  int code = 0;
  {
    dp::App app(std::move(*options));
    code = app.Run();
  }
  SDL_Quit();
  return code;
}
