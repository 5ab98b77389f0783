#pragma once

#include <sys/types.h>

#include <atomic>
#include <string>
#include <vector>

#include "services/result.h"

namespace dp {

struct ChildOutput {
  int exitCode = -1;  // -1 when the child was killed by a signal
  std::string out;    // everything it wrote to stdout
};

// Runs a program with an argument vector (never through a shell, so no text
// from outside can change the command) and collects its stdout. Any thread
// but the main thread for Run, which blocks until the child ends; Spawn
// returns at once; the child is reaped by a later Spawn (or by init).
class ChildProcess {
 public:
  // running, when given, holds the child's pid while it runs (0 otherwise), so
  // another thread can end it.
  static Result<ChildOutput> Run(const std::vector<std::string>& argv, std::atomic<pid_t>* running = nullptr);
  static Status Spawn(const std::vector<std::string>& argv);
  // The program found on PATH, or empty.
  static std::string FindProgram(const std::string& name);
};

}  // namespace dp
