// The real program started as a player starts it, timed from outside: a child
// process with SDL's offscreen video driver (its window loop runs on the real
// clock), from the moment it is started to the log line of the board screen
// coming up. The first start copies the packaged content into an empty data
// folder; a later start finds it all there. The installer's own waits are
// 0.5 s before the copy and 0.7 s after it, and a 0.01 s pause an entry.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/budget.h"

extern char** environ;

namespace dp {
namespace {

std::string Folder() {
  return (std::filesystem::temp_directory_path() / ("bench_start_" + std::to_string(::getpid()))).string();
}

// Seconds from the start to the board's line in the log, or a negative
// number when the program ended without reaching it.
double SecondsToBoard(const std::string& root) {
  int channel[2];
  if (::pipe(channel) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, channel[1], STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclose(&actions, channel[0]);
  const std::string program = std::string(DRUMPADS_BINARY_DIR) + "/drumpads";
  const std::string dataDir = root + "/data";
  const std::string settings = root + "/settings.sqlite3";
  std::vector<std::string> words = {program,  "--data-dir", dataDir, "--settings",
                                    settings, "--seconds",  "20",    "--no-midi"};
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(channel[1]);
  if (spawned != 0) {
    ::close(channel[0]);
    return -1;
  }
  double seconds = -1;
  std::FILE* log = ::fdopen(channel[0], "r");
  char line[4096];
  while (std::fgets(line, sizeof line, log) != nullptr) {
    if (std::string_view(line).find("Screen DrumPads up") != std::string_view::npos) {
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      break;
    }
  }
  // Quit as the window's close does: the settings are written.
  ::kill(child, SIGTERM);
  while (std::fgets(line, sizeof line, log) != nullptr) {
  }
  std::fclose(log);
  int status = 0;
  ::waitpid(child, &status, 0);
  return seconds;
}

void BM_StartToBoard(benchmark::State& state) {
  const bool isLater = state.range(0) != 0;
  const std::string root = Folder();
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root);
  // A later start follows a first one that installed everything.
  if (isLater && SecondsToBoard(root) < 0) {
    state.SkipWithError("the first start never reached the board");
    return;
  }
  double seconds = -1;
  for (auto _ : state) seconds = SecondsToBoard(root);
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
  if (seconds < 0) {
    state.SkipWithError("the program never reached the board");
    return;
  }
  state.counters["board_s"] = seconds;
  // The installer's 0.5 s + 0.7 s, one 0.01 s pause for each of the 77
  // entries, and the program's own start and the board's building; the first
  // start also copies some 30 MB.
  bench::Budget(state, "board_s", isLater ? 2.4 : 3.2);
}
BENCHMARK(BM_StartToBoard)->ArgName("later")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace dp
