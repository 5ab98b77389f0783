/*
 * Starts other programs through posix_spawnp and collects their exit status. Run ties the child's
 * stdout to a pipe, reads it to the end and only then waits for the child. Spawn just records the
 * pid in a mutex-guarded list that the next Spawn sweeps. FindProgram is a separate search of
 * PATH.
 */
#include "services/device/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>

extern char** environ;

namespace dp {
namespace {

struct FileActions {
  posix_spawn_file_actions_t actions;
  FileActions() { posix_spawn_file_actions_init(&actions); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
};

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) close(fd);
  }
};

// The opener may live as long as the browser it starts, so nothing waits for
// it: each Spawn reaps the earlier ones that have ended, and those still
// running when the program ends pass to init. No thread sits on a child.
struct Spawned {
  std::mutex mutex;
  std::vector<pid_t> pids;
} openers;

// WNOHANG keeps this from blocking. A result of 0 means the child still runs and its pid stays; a
// reaped child, or an error such as ECHILD, drops the pid.
void ReapSpawned() {
  std::lock_guard lock(openers.mutex);
  std::erase_if(openers.pids, [](pid_t pid) {
    int status = 0;
    pid_t ended = 0;
    while ((ended = waitpid(pid, &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    return ended != 0;
  });
}

// The pointers borrow argv's strings, so argv must outlive the result. The closing null marks the
// end of the list.
std::vector<char*> ArgvOf(const std::vector<std::string>& argv) {
  std::vector<char*> out;
  for (const auto& arg : argv) out.push_back(const_cast<char*>(arg.c_str()));
  out.push_back(nullptr);
  return out;
}

// A normal exit with status 3 gives 3; death by SIGTERM gives -1.
int ExitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace

Result<ChildOutput> ChildProcess::Run(const std::vector<std::string>& argv, std::atomic<pid_t>* running) {
  if (argv.empty()) return Fail("Run: no program given");
  int fds[2];
  // Close-on-exec keeps the original pipe ends out of the child; the copy that adddup2 makes on
  // descriptor 1 stays open there.
  if (pipe2(fds, O_CLOEXEC) != 0) return Fail("Run " + argv[0] + ": pipe: " + std::strerror(errno));
  Fd readEnd{fds[0]}, writeEnd{fds[1]};
  FileActions files;
  posix_spawn_file_actions_addopen(&files.actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&files.actions, writeEnd.fd, 1);
  posix_spawn_file_actions_addopen(&files.actions, 2, "/dev/null", O_WRONLY, 0);
  auto args = ArgvOf(argv);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0].c_str(), &files.actions, nullptr, args.data(), environ);
  // posix_spawnp returns the error number instead of setting errno.
  if (spawned != 0) return Fail("Run " + argv[0] + ": " + std::strerror(spawned));
  if (running) *running = pid;
  // While the parent holds a write end, read never reports end of file, even after the child has
  // gone. The -1 stops Fd from closing the number twice.
  close(writeEnd.fd);
  writeEnd.fd = -1;
  ChildOutput output;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(readEnd.fd, buffer, sizeof buffer);
    // Output beyond the limit is still read and dropped, so the child cannot block on a full pipe.
    if (n > 0) {
      // A file path is what we read; far more than that is not an answer.
      if (output.out.size() < (1u << 20)) output.out.append(buffer, std::size_t(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (running) *running = 0;
  output.exitCode = ExitCodeOf(status);
  return output;
}

Status ChildProcess::Spawn(const std::vector<std::string>& argv) {
  if (argv.empty()) return Fail("Spawn: no program given");
  ReapSpawned();
  FileActions files;
  posix_spawn_file_actions_addopen(&files.actions, 0, "/dev/null", O_RDONLY, 0);
  auto args = ArgvOf(argv);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0].c_str(), &files.actions, nullptr, args.data(), environ);
  if (spawned != 0) return Fail("Spawn " + argv[0] + ": " + std::strerror(spawned));
  std::lock_guard lock(openers.mutex);
  openers.pids.push_back(pid);
  return {};
}

std::string ChildProcess::FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path) return {};
  std::string_view rest(path);
  while (!rest.empty()) {
    const auto colon = rest.find(':');
    const std::string folder(rest.substr(0, colon));
    // For "/usr/bin::/bin" the rounds see /usr/bin, an empty entry that is skipped, and /bin;
    // finding no further colon empties rest and ends the loop.
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    if (folder.empty()) continue;
    const auto candidate = std::filesystem::path(folder) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return {};
}

}  // namespace dp
