#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "services/device/share_sheet.h"

namespace dp {

// A share sheet answered by a script: the program's automation steps
// "share PATH" / "share cancel". As on the desktop, sharing saves a copy of
// the file where the answer says (Shared, target "file"); a cancel, or a copy
// that fails, is NotShared. An answer given before the request waits for it;
// a request made before its answer waits for the answer, without holding the
// frame loop. Results are delivered on the main thread at the next drain.
// Main thread only.
class ScriptedShareSheet : public ShareSheet {
 public:
  void Share(const ShareRequest& request, Done onDone) override;

  // The answer to the next request: where to save the copy, or std::nullopt
  // for a user who closed the sheet.
  void Answer(std::optional<std::string> path);

  const std::vector<ShareRequest>& Requests() const { return requests_; }
  bool HasPendingRequest() const { return pending_.has_value(); }

 private:
  struct Pending {
    ShareRequest request;
    Done onDone;
  };
  void Deliver(Pending pending, std::optional<std::string> path);

  std::deque<std::optional<std::string>> answers_;
  std::optional<Pending> pending_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  std::vector<ShareRequest> requests_;
};

}  // namespace dp
