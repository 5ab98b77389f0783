#pragma once

#include <functional>
#include <memory>
#include <string>

namespace dp {

struct ShareRequest {
  std::string filePath;
  std::string subject;
  std::string text;
  std::string link;
};

enum class ShareOutcome { Unknown, Shared, NotShared };

struct ShareResult {
  ShareOutcome outcome = ShareOutcome::Unknown;
  std::string targetApp;
};

const char* ShareOutcomeName(ShareOutcome outcome);

// The system's share sheet for one file. The result arrives later, on the main
// thread. Main thread only.
class ShareSheet {
 public:
  using Done = std::function<void(ShareResult)>;

  virtual ~ShareSheet() = default;
  virtual void Share(const ShareRequest& request, Done onDone) = 0;

  // The process-wide share sheet; the desktop one until another is set.
  static ShareSheet& Current();
  static void SetCurrent(std::shared_ptr<ShareSheet> sheet);
};

}  // namespace dp
