#include "kits/kit_download.h"

#include <utility>

#include "kits/app_utils.h"
#include "kits/item_kit_url.h"
#include "kits/kit_archive.h"
#include "kits/kit_controller.h"
#include "kits/util_file.h"
#include "platform/api_ads.h"
#include "platform/ask_ads.h"
#include "platform/toast.h"
#include "services/device/device.h"
#include "services/files/files.h"
#include "services/l10n/localization.h"
#include "services/log/log.h"
#include "services/web/web_get.h"

namespace dp {
namespace {

constexpr const char* kDownloadError = "Download kit error!!";
constexpr const char* kDownloadSuccess = "Download kit success!!";

}  // namespace

void KitDownload::ShowVideoRewardUnlockToDownloadKit(const std::string& id) {
  if (kits_.listKitUser.Contains(id)) return;
  ItemKitURL** found = kits_.listKitURL.Find(id);
  // A row whose download is on its way hides its button; a call from elsewhere
  // would cost the user a video for nothing.
  if (!found || (*found)->isLoading) return;
  WeakHandle<ItemKitURL> entry(*found);
  Log::Info("Klik Reward " + id);
  if (!AskAds("reward", ApiAds::IsRewardReady()).value_or(false)) {
    Toast::Show("Reward ads not ready");
    return;
  }
  WeakHandle<KitController> kits(&kits_);
  AskAds("reward", ApiAds::ShowRewardVideo([kits, entry, id](bool isReward) {
           if (!isReward) {
             Toast::Show("Reward ads failed");
             return;
           }
           KitController* controller = kits.Get();
           // A second video of the same row may close after the first download ended.
           if (!controller || !entry || controller->listKitUser.Contains(id)) return;
           KitDownload& download = controller->Download();
           controller->DownloadKitFromURL(entry.Get(), [&download, id] { download.AddToUserKits(id); });
         }));
}

// A request for a kit already waiting or loading is dropped together with its onDone.
void KitDownload::DownloadKitFromURL(ItemKitURL* kit, std::function<void()> onDone) {
  if (!kit || kit->url.empty()) return;
  for (const Job& waiting : queue_) {
    if (waiting.kit.Get() == kit) return;
  }
  if (kit->isLoading) return;  // its download is the one running
  // The row shows at once that its download is on its way, queued or not.
  kit->SetLoading(true);
  queue_.push_back({WeakHandle<ItemKitURL>(kit), std::move(onDone)});
  // A running RunQueue reaches the new job by itself, so a second runner is not started; two would
  // share the temporary file.
  if (!runner_.IsRunning()) runner_ = kits_.StartTask(RunQueue());
}

Task KitDownload::RunQueue() {
  while (!queue_.empty()) {
    // The job leaves the queue before the wait, so queue_ holds just the jobs that have not begun.
    Job job = std::move(queue_.front());
    queue_.pop_front();
    co_await Download(std::move(job));
  }
}

Task KitDownload::Download(Job job) {
  while (true) {
    ItemKitURL* kit = job.kit.Get();
    if (!kit) co_return;
    if (!Device::Instance().IsNetworkReachable()) {
      Toast::ShowText(kDownloadError);
      kit->SetLoading(false);
      co_return;
    }
    const std::string temp = AppUtils::PersistentDataPath() + "/" + kTempFile;
    UtilFile::DeleteIfExits(temp);

    kits_.countDownloadKit += 1;
    Log::Info("Download kit : " + kit->url);
    kit->SetLoading(true);
    WebGet download(kit->url, KitController::GetWebOptions());
    kit->SetDownloadRequest(download.Request());
    Result<WebResponse> response = co_await download;
    kit = job.kit.Get();
    if (!kit) co_return;
    if (!response) {
      Log::Warning("Download kit " + kit->id + ": " + response.error().message);
      // The row stays busy through a retry.
      if (kits_.countDownloadKit < kRetryBelow) continue;
      Toast::ShowText(kDownloadError);
      kit->SetLoading(false);
      co_return;
    }

    // The archive is written to temp and unpacked from there off the main
    // thread; an archive that is no kit never takes the kit's folder.
    auto unpack =
        KitArchive::UnpackReplacing(std::move(response->bytes), temp, kit->getFullPath(), KitArchive::CheckKitFolder);
    Status status = co_await unpack;
    UtilFile::DeleteIfExits(temp);
    kit = job.kit.Get();
    if (!kit) co_return;
    if (status) {
      if (job.onDone) job.onDone();
      Toast::ShowText(kDownloadSuccess);
    } else {
      Log::Error("Download kit " + kit->id + ": " + status.error().message);
      Toast::ShowText(kDownloadError);
    }
    kit->SetLoading(false);
    co_return;
  }
}

void KitDownload::AddToUserKits(const std::string& id) {
  // Looked up by id again, as the list may have changed during the download; a kit no longer
  // listed is not added.
  ItemKitURL** entry = kits_.listKitURL.Find(id);
  if (!entry) return;
  KitUser record = (*entry)->ToKitUser();
  kits_.CreateObjUserItem(record);
  kits_.ChangePosItemKit();
  kits_.OnClickUsersKits();
  kits_.OnClickUse(record.id);
  kits_.SaveListKitUser();
  if (kits_.onShowUserKit) kits_.onShowUserKit(record.id);
}

}  // namespace dp
