#include "app/signal_exit.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <utility>

namespace dp {
namespace {

std::atomic<int> signalCount{0};
int wakePipe[2] = {-1, -1};

// Only async-signal-safe calls here.
void OnSignal(int number) {
  if (signalCount.fetch_add(1) >= 1) ::_exit(128 + number);
  const unsigned char byte = static_cast<unsigned char>(number);
  [[maybe_unused]] ssize_t written = ::write(wakePipe[1], &byte, 1);
}

// Written by the main thread when its loop has ended; signals write their
// number, which is never this.
constexpr unsigned char kLoopEnded = 0xFF;
// Written when the process is ending by itself: the watcher returns.
constexpr unsigned char kStop = 0xFE;
// How long a program whose loop has answered may take to write its settings
// on the way out (a loaded disk can hold an fsync for seconds).
constexpr std::chrono::seconds kFinishLimit{30};

// Reads one byte within limit (negative: no limit); -1 when none came.
int ReadWithin(std::chrono::milliseconds limit) {
  pollfd wait{wakePipe[0], POLLIN, 0};
  unsigned char byte = 0;
  if (::poll(&wait, 1, static_cast<int>(limit.count())) != 1 || ::read(wakePipe[0], &byte, 1) != 1) return -1;
  return byte;
}

void Watch(std::chrono::milliseconds grace, const std::function<void()>& askToQuit) {
  bool hasLoopEnded = false;
  unsigned char number = 0;
  // Waiting in poll, not in read: the thread sanitizer holds a signal back
  // until its thread makes a blocking call it knows, and read is none.
  while (true) {
    const int byte = ReadWithin(std::chrono::milliseconds{-1});
    if (byte < 0) continue;
    number = static_cast<unsigned char>(byte);
    if (number == kStop) return;
    if (number != kLoopEnded) break;
    hasLoopEnded = true;
  }
  std::fprintf(stderr, "drumpads: signal %d, quitting (a second signal ends the program at once)\n", number);
  askToQuit();
  if (!hasLoopEnded) {
    const int answer = ReadWithin(grace);
    if (answer == kStop) return;
    hasLoopEnded = answer == kLoopEnded;
  }
  if (!hasLoopEnded) {
    std::fprintf(stderr, "drumpads: the program did not end within %lld ms of signal %d; ending it now\n",
                 static_cast<long long>(grace.count()), number);
    ::_exit(128 + number);
  }
  // The loop answered: let it write the settings, within reason.
  if (ReadWithin(std::chrono::duration_cast<std::chrono::milliseconds>(kFinishLimit)) == kStop) return;
  std::fprintf(stderr, "drumpads: the program did not finish within %lld s of signal %d; ending it now\n",
               static_cast<long long>(kFinishLimit.count()), number);
  ::_exit(128 + number);
}

// The watcher keeps a thread of its own, not a job on the worker pool: it must
// outlive everything else, the pool and static destructors included, to end a
// program that hangs on its way out. It is joined at exit, after every static
// made later than it (the pool among them).
struct Watcher {
  std::thread thread;
  ~Watcher() {
    if (!thread.joinable()) return;
    [[maybe_unused]] ssize_t written = ::write(wakePipe[1], &kStop, 1);
    thread.join();
  }
};

}  // namespace

void SignalExit::NoteLoopEnded() {
  if (wakePipe[1] < 0) return;
  [[maybe_unused]] ssize_t written = ::write(wakePipe[1], &kLoopEnded, 1);
}

void SignalExit::Install(std::chrono::milliseconds grace, std::function<void()> askToQuit) {
  if (wakePipe[0] >= 0) return;
  if (::pipe2(wakePipe, O_CLOEXEC) != 0) return;
  static Watcher watcher;
  watcher.thread = std::thread([grace, askToQuit = std::move(askToQuit)] { Watch(grace, askToQuit); });
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

}  // namespace dp
