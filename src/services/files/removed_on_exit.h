#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

namespace dp {

// Removes a path (a scratch folder, a temporary archive) with all it holds
// when the scope ends, whatever way it ends, unless it was kept. Any thread.
class RemovedOnExit {
 public:
  explicit RemovedOnExit(std::string path) : path_(std::move(path)) {}
  ~RemovedOnExit() {
    if (path_.empty()) return;
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
  RemovedOnExit(const RemovedOnExit&) = delete;
  RemovedOnExit& operator=(const RemovedOnExit&) = delete;

  void Keep() { path_.clear(); }

 private:
  std::string path_;
};

}  // namespace dp
