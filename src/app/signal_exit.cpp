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

void Watch(std::chrono::milliseconds grace, const std::function<void()>& askToQuit) {
  unsigned char number = 0;
  while (::read(wakePipe[0], &number, 1) != 1) {
  }
  std::fprintf(stderr, "drumpads: signal %d, quitting (a second signal ends the program at once)\n", number);
  askToQuit();
  pollfd wait{wakePipe[0], POLLIN, 0};
  ::poll(&wait, 1, static_cast<int>(grace.count()));
  std::fprintf(stderr, "drumpads: the program did not end within %lld ms of signal %d; ending it now\n",
               static_cast<long long>(grace.count()), number);
  ::_exit(128 + number);
}

}  // namespace

void SignalExit::Install(std::chrono::milliseconds grace, std::function<void()> askToQuit) {
  if (wakePipe[0] >= 0) return;
  if (::pipe2(wakePipe, O_CLOEXEC) != 0) return;
  std::thread([grace, askToQuit = std::move(askToQuit)] { Watch(grace, askToQuit); }).detach();
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

}  // namespace dp
