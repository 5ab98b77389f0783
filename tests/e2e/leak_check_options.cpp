// SDL's video start-up loads system libraries at run time and unloads them at
// exit, leaving allocations the leak checker can only place in an "unknown
// module". The end-to-end tests (and the programs they start, through the
// environment) therefore skip the leak check; the unit tests keep it for our
// own code.
#include <cstdlib>

extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

struct NoLeakCheckForChildren {
  NoLeakCheckForChildren() { ::setenv("ASAN_OPTIONS", "detect_leaks=0", 0); }
};

const NoLeakCheckForChildren noLeakCheck;

}  // namespace
