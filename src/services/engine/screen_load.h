#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace dp {

// A screen being loaded in the background (Engine::LoadScreenInBackground).
// It is loaded one frame after it is asked for, then waits, with progress 0.9,
// until activation is allowed; the frame after that it replaces the current
// screen, and progress becomes 1. Main thread only.
class ScreenLoad {
 public:
  ScreenLoad(std::string screenName, bool allowActivation)
      : screenName_(std::move(screenName)), allowActivation_(allowActivation) {}

  const std::string& ScreenName() const { return screenName_; }
  // 0 asked for, 0.9 loaded and held back, 1 current.
  float Progress() const { return progress_; }
  bool IsDone() const { return isDone_; }
  bool AllowsActivation() const { return allowActivation_; }
  void SetAllowActivation(bool allow) { allowActivation_ = allow; }

 private:
  friend class Engine;
  std::string screenName_;
  bool allowActivation_ = false;
  float progress_ = 0;
  bool isDone_ = false;
  std::uint64_t askedInFrame_ = 0;
};

}  // namespace dp
