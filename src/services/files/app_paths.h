#pragma once

#include <string>

namespace dp {

// Where the app keeps its writable content: the platform's persistent data
// path, set once at start-up (the program's --data-dir or the XDG default).
// Main thread only.
class AppPaths {
 public:
  // Trailing separators are dropped, so callers can append "/" + name.
  static void SetPersistentDataPath(const std::string& path);
  // The data folder without a trailing separator; "" until it is set.
  static const std::string& PersistentDataPath();
};

}  // namespace dp
