#pragma once

#include <deque>
#include <functional>
#include <string>

#include "services/engine/task.h"
#include "services/engine/task_handle.h"
#include "services/engine/weak_handle.h"

namespace dp {

class ItemKitURL;
class KitController;

// Server kits behind a rewarded video: the unlock, and the download that
// fetches a kit's archive, unpacks it into the kit's folder and hands the kit
// to the catalogue as a user kit, made active.
//
// Downloads run one at a time, since every download goes through the one
// temporary file "temp.kit": a kit asked for while another downloads waits
// its turn, its row already showing "Loading". Every attempt counts in the
// catalogue's countDownloadKit, which a screen never resets: a failed attempt
// is tried again only while fewer than three were made on this screen.
//
// Owned by the KitController; its tasks run on the controller. Main thread only.
class KitDownload {
 public:
  explicit KitDownload(KitController& kits) : kits_(kits) {}

  static constexpr int kRetryBelow = 3;
  static constexpr const char* kTempFile = "temp.kit";

  // Nothing for a kit already in the user list or not in the server list;
  // otherwise the video, and the download once its reward was earned.
  void ShowVideoRewardUnlockToDownloadKit(const std::string& id);
  // Queues kit's download; onDone runs after a successful unpack.
  void DownloadKitFromURL(ItemKitURL* kit, std::function<void()> onDone);
  // A download is running or waiting.
  bool IsBusy() const { return runner_.IsRunning(); }

 private:
  struct Job {
    WeakHandle<ItemKitURL> kit;
    std::function<void()> onDone;
  };
  Task RunQueue();
  Task Download(Job job);
  // What becomes of a downloaded kit: a user kit, made active, shown on the user tab.
  void AddToUserKits(const std::string& id);

  KitController& kits_;
  std::deque<Job> queue_;
  TaskHandle runner_;
};

}  // namespace dp
