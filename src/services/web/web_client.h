#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "services/web/web_request.h"

namespace dp {

struct WebJob;

// The worker threads behind every WebRequest. Network addresses speak only http
// and https; file addresses are served only below the allowed roots (the
// packaged content folder and the data folder), so a list or document from the
// server cannot make the program read anything else.
//
// SetAllowedRoots may be called from any thread; Get and Shutdown from the
// main thread.
class WebClient {
 public:
  static WebClient& Instance();
  ~WebClient();

  void SetAllowedRoots(std::vector<std::string> roots);
  std::vector<std::filesystem::path> AllowedRoots() const;

  WebRequest Get(const std::string& url, const WebOptions& options, WebRequest::Callback onDone);

  // Aborts transfers in progress, drops the queue (none of their callbacks run)
  // and joins the workers. Later requests fail at once.
  void Shutdown();

 private:
  WebClient();
  void WorkerLoop();
  void Run(WebJob& job);

  static constexpr int kWorkers = 4;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::unique_ptr<WebJob>> queue_;
  std::vector<std::thread> workers_;
  std::vector<std::filesystem::path> roots_;
  bool stopping_ = false;
  std::atomic<bool> aborting_{false};
};

}  // namespace dp
