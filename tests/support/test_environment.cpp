// Linked into every test program: the tests run without a sound card or a
// display, whatever the machine has, and the programs they start inherit that.
#include <cstdlib>

namespace {

struct TestEnvironment {
  TestEnvironment() {
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
  }
};

const TestEnvironment environment;

}  // namespace
