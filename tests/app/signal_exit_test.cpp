#include "app/signal_exit.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "support/watchdog.h"

namespace dp {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct Ended {
  int code = -1;
  Clock::duration after{};
};

// Reads one byte, or gives 0 when none came within limit.
char ReadByte(int fd, std::chrono::milliseconds limit) {
  pollfd wait{fd, POLLIN, 0};
  char byte = 0;
  if (::poll(&wait, 1, static_cast<int>(limit.count())) != 1 || ::read(fd, &byte, 1) != 1) return 0;
  return byte;
}

// A child process installs the handlers and then never answers, as a main
// loop stuck in a decode would. The test signals it and times its end. The
// child is forked before this process starts any thread (a fork of a threaded
// process can inherit a lock held by a thread it does not have), and it dies
// with its parent, so a failing test never leaves it behind holding the
// test runner's output.
Ended SignalAStuckChild(std::chrono::milliseconds grace, const std::vector<int>& signals,
                        std::chrono::milliseconds answeredFinish = {}) {
  int ready[2];
  EXPECT_EQ(::pipe(ready), 0);
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(1);
    ::close(ready[0]);
    int asked[2];
    if (::pipe(asked) != 0) ::_exit(1);
    SignalExit::Install(grace, [fd = ready[1], toLoop = asked[1]] {
      const char quit = 'q';
      [[maybe_unused]] ssize_t written = ::write(fd, &quit, 1);
      written = ::write(toLoop, &quit, 1);
    });
    const char up = 'u';
    [[maybe_unused]] ssize_t written = ::write(ready[1], &up, 1);
    if (answeredFinish == std::chrono::milliseconds{}) {
      while (true) ::pause();
    }
    // A loop that answers, then writes its settings for longer than grace.
    // In poll, where the thread sanitizer delivers the signal it held back.
    char quit = 0;
    pollfd wait{asked[0], POLLIN, 0};
    while (::poll(&wait, 1, -1) != 1 || ::read(asked[0], &quit, 1) != 1) {
    }
    SignalExit::NoteLoopEnded();
    std::this_thread::sleep_for(answeredFinish);
    ::_exit(0);
  }
  ::close(ready[1]);
  Ended ended;
  if (ReadByte(ready[0], 20s) != 'u') {
    ADD_FAILURE() << "the child never installed its handlers";
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    return ended;
  }
  const auto start = Clock::now();
  for (std::size_t i = 0; i < signals.size(); ++i) {
    ::kill(child, signals[i]);
    // The first signal asks the loop to quit before anything else happens.
    if (i == 0) {
      EXPECT_EQ(ReadByte(ready[0], 20s), 'q');
    }
  }
  test::Watchdog watchdog("a stuck child's end", 30s);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(ready[0]);
  ended.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  ended.after = Clock::now() - start;
  return ended;
}

TEST(SignalExit, AMainLoopThatDoesNotAnswerEndsAfterTheGrace) {
  const Ended ended = SignalAStuckChild(300ms, {SIGTERM});
  EXPECT_EQ(ended.code, 128 + SIGTERM);
  EXPECT_GE(ended.after, 300ms);
}

TEST(SignalExit, ASecondSignalEndsTheProgramAtOnce) {
  const Ended ended = SignalAStuckChild(60s, {SIGTERM, SIGINT});
  EXPECT_EQ(ended.code, 128 + SIGINT);
  EXPECT_LT(ended.after, 10s);
}

TEST(SignalExit, ALoopThatAnsweredMayFinishPastTheGrace) {
  const Ended ended = SignalAStuckChild(300ms, {SIGTERM}, 1500ms);
  EXPECT_EQ(ended.code, 0) << "a program writing its settings was cut short";
  EXPECT_GE(ended.after, 1500ms);
}

}  // namespace
}  // namespace dp
