#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dp {

enum class LogLevel { Information, Warning, Error };

// The program's log: stderr, and a log file once one is opened. Any thread but
// the audio thread may call it (it takes a lock and writes).
class LogCapture;

class Log {
 public:
  static void Info(std::string_view message);
  static void Warning(std::string_view message);
  static void Error(std::string_view message);
  static void Write(LogLevel level, std::string_view message);

  // Appends every later line to the file at path as well.
  static bool OpenFile(const std::string& path);
  static void CloseFile();
  // Lines are not echoed to stderr while quiet (tests that expect errors).
  static void SetQuiet(bool quiet);
};

struct LogLine {
  LogLevel level;
  std::string message;
  bool Contains(std::string_view text) const { return message.find(text) != std::string::npos; }
};

// Collects every line written while it lives, so tests can assert on messages.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogLine> Lines() const;
  bool Has(LogLevel level, std::string_view text) const;
  bool Has(std::string_view text) const;
  void Clear();

 private:
  friend class Log;
  std::vector<LogLine> lines_;
};

}  // namespace dp
