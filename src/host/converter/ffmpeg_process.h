#pragma once

#include <sys/types.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "services/result.h"

namespace dp {

// One run of the ffmpeg program with an argument vector (never through a
// shell): stdin and stdout closed, stderr read as it comes so a chatty run
// never blocks on a full pipe. Run blocks its calling worker thread until the
// child has ended; Kill may be called from any other thread meanwhile and ends
// it at once (a child that has already ended is never signalled, and its pid
// cannot be reused before Run has reaped it).
class FfmpegProcess {
 public:
  struct Outcome {
    int exitCode = -1;      // -1 when the child ended by a signal
    int signal = 0;         // the signal that ended it, or 0
    std::string errorText;  // the last part of what it wrote to stderr
  };

  // Every complete stderr line, on the worker thread, when given.
  using LineSink = std::function<void(const std::string& line)>;

  // Fails when the program cannot be started (not installed, not executable).
  Result<Outcome> Run(const std::string& program, const std::vector<std::string>& args, const LineSink& lines = {});
  void Kill();

 private:
  std::mutex mutex_;
  pid_t pid_ = 0;  // the running child, 0 once it has ended
  bool isKilled_ = false;
};

}  // namespace dp
