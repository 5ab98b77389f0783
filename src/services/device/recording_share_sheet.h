#pragma once

#include <memory>
#include <vector>

#include "services/device/share_sheet.h"

namespace dp {

// The test double of the share sheet: records every request and answers with
// the scripted result at the next drain of the main-thread queue. Main thread
// only.
class RecordingShareSheet : public ShareSheet {
 public:
  void Share(const ShareRequest& request, Done onDone) override;

  void SetResult(ShareResult result) { result_ = std::move(result); }
  const std::vector<ShareRequest>& Requests() const { return requests_; }

 private:
  ShareResult result_{ShareOutcome::Shared, "test"};
  std::vector<ShareRequest> requests_;
};

}  // namespace dp
