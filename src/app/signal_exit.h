#pragma once

#include <chrono>
#include <functional>

namespace dp {

// How the program ends on SIGTERM and SIGINT. The first signal asks the main
// loop to quit (askToQuit runs on a watcher thread, so it must be safe from
// any thread: pushing SDL's quit event is), and the program flushes its
// settings on the way out. A main loop that has not ended within grace, or a
// second signal, ends the process at once with 128 + the signal's number: a
// stuck program still ends on a signal. A loop that has ended (NoteLoopEnded)
// is answering, and gets longer to write its settings.
//
// Install once, from the main thread, before anything else installs handlers
// for these signals.
class SignalExit {
 public:
  static void Install(std::chrono::milliseconds grace, std::function<void()> askToQuit);
  // The main loop has ended and the program is on its way out. Does nothing
  // when Install was not called.
  static void NoteLoopEnded();
};

}  // namespace dp
