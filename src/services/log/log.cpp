/*
 * Sends each log line to stderr, to a file when one is open, and to the live LogCapture objects.
 * They share one LogState behind one mutex, which Write holds across all outputs so that lines
 * from different threads do not mix. The same mutex guards the captures' own lines.
 */
#include "services/log/log.h"

#include <cstdio>
#include <fstream>
#include <mutex>

namespace dp {
namespace {

struct LogState {
  std::mutex mutex;
  std::ofstream file;
  bool quiet = false;
  std::vector<LogCapture*> captures;
};

// Built on the first call, so logging works even from another static object's constructor.
LogState& State() {
  static LogState state;
  return state;
}

const char* LevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Information:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  return "?";
}

}  // namespace

void Log::Write(LogLevel level, std::string_view message) {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  if (!state.quiet) {
    // The length is passed because a string_view need not end in a null character.
    std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), static_cast<int>(message.size()), message.data());
  }
  if (state.file.is_open()) {
    state.file << '[' << LevelName(level) << "] " << message << '\n';
    // Flushed line by line, so the last messages are not left in the stream's buffer if the
    // process dies.
    state.file.flush();
  }
  // Captures receive lines even while quiet.
  for (auto* capture : state.captures) capture->lines_.push_back({level, std::string(message)});
}

void Log::Info(std::string_view message) { Write(LogLevel::Information, message); }
void Log::Warning(std::string_view message) { Write(LogLevel::Warning, message); }
void Log::Error(std::string_view message) { Write(LogLevel::Error, message); }

bool Log::OpenFile(const std::string& path) {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  // Opening a stream that is already open fails, so the previous file is closed first.
  state.file.close();
  state.file.open(path, std::ios::app);
  return state.file.is_open();
}

void Log::CloseFile() {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  state.file.close();
}

void Log::SetQuiet(bool quiet) {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  state.quiet = quiet;
}

LogCapture::LogCapture() {
  std::lock_guard lock(State().mutex);
  // The list keeps this raw address, so the object must stay in place until its destructor removes
  // it.
  State().captures.push_back(this);
}

LogCapture::~LogCapture() {
  std::lock_guard lock(State().mutex);
  std::erase(State().captures, this);
}

std::vector<LogLine> LogCapture::Lines() const {
  std::lock_guard lock(State().mutex);
  // Copied under the lock, so the caller can walk the result while other threads log.
  return lines_;
}

bool LogCapture::Has(LogLevel level, std::string_view text) const {
  // Lines takes the lock; holding it here too would deadlock, as the mutex is not recursive.
  for (const auto& line : Lines()) {
    if (line.level == level && line.Contains(text)) return true;
  }
  return false;
}

bool LogCapture::Has(std::string_view text) const {
  for (const auto& line : Lines()) {
    if (line.Contains(text)) return true;
  }
  return false;
}

void LogCapture::Clear() {
  std::lock_guard lock(State().mutex);
  lines_.clear();
}

}  // namespace dp
