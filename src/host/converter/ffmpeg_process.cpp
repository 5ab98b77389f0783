/*
 * Starts the program with its stderr on a pipe, reads that pipe to its end and collects how the
 * child ended. Run does all this on the calling thread; Kill, from another one, shares only pid_
 * and isKilled_ with it, both under mutex_. An object serves one run: once Kill has been called, a
 * later Run starts nothing.
 */
#include "host/converter/ffmpeg_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace dp {
namespace {

// ffmpeg's error is at the end of what it writes; the rest is kept short.
constexpr std::size_t kKeptErrorBytes = 16 * 1024;

struct SpawnFiles {
  posix_spawn_file_actions_t actions;
  SpawnFiles() { posix_spawn_file_actions_init(&actions); }
  ~SpawnFiles() { posix_spawn_file_actions_destroy(&actions); }
  SpawnFiles(const SpawnFiles&) = delete;
  SpawnFiles& operator=(const SpawnFiles&) = delete;
};

// Close can be called early and again by the destructor, since it resets fd.
struct Fd {
  int fd = -1;
  ~Fd() { Close(); }
  void Close() {
    if (fd >= 0) close(fd);
    fd = -1;
  }
};

}  // namespace

Result<FfmpegProcess::Outcome> FfmpegProcess::Run(const std::string& program, const std::vector<std::string>& args,
                                                  const LineSink& lines) {
  int fds[2];
  // Close-on-exec keeps both ends out of children; the copy made as fd 2 below does not carry the
  // flag.
  if (pipe2(fds, O_CLOEXEC) != 0) return Fail("ffmpeg: pipe: " + std::string(std::strerror(errno)));
  Fd readEnd{fds[0]}, writeEnd{fds[1]};
  SpawnFiles files;
  posix_spawn_file_actions_addopen(&files.actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files.actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&files.actions, writeEnd.fd, 2);

  // The pointers borrow the text of program and args, which must stay unchanged until the spawn.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  pid_t pid = 0;
  {
    // Check, spawn and storing the pid are one step for Kill: it comes either before, and nothing
    // starts, or after, and finds the pid.
    std::lock_guard lock(mutex_);
    if (isKilled_) return Outcome{.exitCode = -1, .signal = SIGKILL, .errorText = {}};
    const int spawned = posix_spawnp(&pid, program.c_str(), &files.actions, nullptr, argv.data(), environ);
    if (spawned != 0) return Fail("Cannot run " + program + ": " + std::strerror(spawned));
    pid_ = pid;
  }
  // With this end open in the parent, the read below would never see the end of the pipe.
  writeEnd.Close();

  Outcome outcome;
  std::string pending;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(readEnd.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    outcome.errorText.append(buffer, std::size_t(n));
    // Cutting only past 32 KB, back to 16 KB, saves moving the text on every read.
    if (outcome.errorText.size() > 2 * kKeptErrorBytes) {
      outcome.errorText.erase(0, outcome.errorText.size() - kKeptErrorBytes);
    }
    if (lines) {
      pending.append(buffer, std::size_t(n));
      for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
        lines(pending.substr(0, end));
        pending.erase(0, end + 1);
      }
    }
  }
  if (lines && !pending.empty()) lines(pending);

  // Wait without reaping first: until the child is reaped its pid stays its
  // own, so a Kill racing with its end cannot hit another process.
  siginfo_t info{};
  while (waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  {
    std::lock_guard lock(mutex_);
    pid_ = 0;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) {
    outcome.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    outcome.signal = WTERMSIG(status);
  }
  if (outcome.errorText.size() > kKeptErrorBytes) {
    outcome.errorText.erase(0, outcome.errorText.size() - kKeptErrorBytes);
  }
  return outcome;
}

void FfmpegProcess::Kill() {
  std::lock_guard lock(mutex_);
  isKilled_ = true;
  if (pid_ > 0) kill(pid_, SIGKILL);
}

}  // namespace dp
