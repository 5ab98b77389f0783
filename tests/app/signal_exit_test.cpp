#include "app/signal_exit.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "support/watchdog.h"

namespace dp {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct Ended {
  int code = -1;
  Clock::duration after{};
};

// A child process installs the handlers and then never answers, as a main
// loop stuck in a decode would. The test signals it and times its end.
Ended SignalAStuckChild(std::chrono::milliseconds grace, const std::vector<int>& signals) {
  int ready[2];
  EXPECT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ready[0]);
    SignalExit::Install(grace, [fd = ready[1]] {
      const char asked = 'q';
      [[maybe_unused]] ssize_t written = ::write(fd, &asked, 1);
    });
    const char up = 'u';
    [[maybe_unused]] ssize_t written = ::write(ready[1], &up, 1);
    while (true) ::pause();
  }
  ::close(ready[1]);
  char byte = 0;
  EXPECT_EQ(::read(ready[0], &byte, 1), 1);
  EXPECT_EQ(byte, 'u');
  const auto start = Clock::now();
  for (std::size_t i = 0; i < signals.size(); ++i) {
    ::kill(child, signals[i]);
    // The first signal asks the loop to quit before anything else happens.
    if (i == 0) {
      EXPECT_EQ(::read(ready[0], &byte, 1), 1);
      EXPECT_EQ(byte, 'q');
    }
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(ready[0]);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Clock::now() - start};
}

TEST(SignalExit, AMainLoopThatDoesNotAnswerEndsAfterTheGrace) {
  test::Watchdog watchdog("a stuck child on SIGTERM", 20s);
  const Ended ended = SignalAStuckChild(300ms, {SIGTERM});
  EXPECT_EQ(ended.code, 128 + SIGTERM);
  EXPECT_GE(ended.after, 300ms);
}

TEST(SignalExit, ASecondSignalEndsTheProgramAtOnce) {
  test::Watchdog watchdog("a stuck child on two signals", 20s);
  const Ended ended = SignalAStuckChild(60s, {SIGTERM, SIGINT});
  EXPECT_EQ(ended.code, 128 + SIGINT);
  EXPECT_LT(ended.after, 10s);
}

}  // namespace
}  // namespace dp
