#pragma once

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace dp {

// The desktop's file dialogs: zenity or kdialog, whichever is installed, run
// on a thread of their own because they wait for the user. Start* and the
// destructor are called on the main thread; the answer comes back through the
// main-thread queue.
class DesktopDialogs {
 public:
  DesktopDialogs() = default;
  ~DesktopDialogs();
  DesktopDialogs(const DesktopDialogs&) = delete;
  DesktopDialogs& operator=(const DesktopDialogs&) = delete;

  // Whether a dialog program is installed.
  static bool Available();

  using Answer = std::function<void(std::optional<std::string> path)>;
  // Asks for an existing file (an extension filter, blank-separated
  // extensions for several, or any file when empty).
  void StartOpen(const std::string& title, const std::string& extension, Answer answer);
  // Asks where to save a file, proposing its name.
  void StartSave(const std::string& title, const std::string& proposedName, Answer answer);
  bool IsRunning() const { return *running_; }

 private:
  void Start(std::vector<std::string> argv, Answer answer);

  std::thread thread_;
  // Shared with the answer, which may run after this object is gone.
  std::shared_ptr<std::atomic<bool>> running_ = std::make_shared<std::atomic<bool>>(false);
  std::atomic<pid_t> child_{0};
};

}  // namespace dp
