/*
 * Answers each share through the main-thread queue with a result copied at the call, so a later
 * SetResult affects only later shares.
 */
#include "services/device/recording_share_sheet.h"

#include "services/engine/main_thread_queue.h"

namespace dp {

void RecordingShareSheet::Share(const ShareRequest& request, Done onDone) {
  requests_.push_back(request);
  MainThreadQueue::Instance().Post([onDone = std::move(onDone), result = result_] {
    if (onDone) onDone(result);
  });
}

}  // namespace dp
