/*
 * Takes the pending promotion record from the ads gateway shortly after start and shows its title
 * and picture on the controller's own node. Start hides the linked panel and schedules Show by
 * name; Show keeps the record in customBanner, which OnClickCPMini later reads to open a page. The
 * launch count comes through a replaceable reader shared by all instances.
 */
#include "platform/cross_promo_controller.h"

#include "platform/ads_settings.h"
#include "platform/api_ads.h"
#include "platform/ask_ads.h"
#include "platform/utils.h"
#include "services/device/device.h"
#include "services/engine/node.h"
#include "services/files/files.h"
#include "services/log/log.h"

namespace dp {
namespace {

constexpr double kShowDelaySeconds = 0.5;

CrossPromoController::StoredIntReader& Reader() {
  static CrossPromoController::StoredIntReader reader;
  return reader;
}

// With no reader set the count is the fallback 0, below kMinLaunches, so nothing is shown.
int StoredInt(const std::string& key, int fallback) { return Reader() ? Reader()(key, fallback) : fallback; }

}  // namespace

std::string CrossPromoController::storeDetailsPrefix{ads_settings::kStoreDetailsPrefix};

void CrossPromoController::SetStoredIntReader(StoredIntReader reader) { Reader() = std::move(reader); }

CrossPromoController::CrossPromoController() {
  // Start's Invoke looks the method up by this text, so the two must match.
  RegisterMethod("Show", [this] { Show(); });
}

void CrossPromoController::Start() {
  if (Node* panel = panelPromo.Get()) panel->SetActive(false);
  Invoke("Show", kShowDelaySeconds);
}

void CrossPromoController::Show() {
  // Early launches stay free of promotion; the record waits for a later panel.
  if (StoredInt(kLaunchCounterKey, 0) < kMinLaunches) return;
  // Reading consumes the record, so the launch check has to come before it.
  auto record = AskAds("promotion", ApiAds::cusBanner());
  if (!record) return;
  customBanner = std::move(*record);
  if (!customBanner) {
    if (Node* panel = panelPromo.Get()) panel->SetActive(false);
    return;
  }
  if (customBanner->imgUrl.empty() || customBanner->title.empty()) return;
  if (TextLabel* label = textView.Get()) label->text = customBanner->title;
  if (Device::Instance().IsPreview()) {
    GetNode().SetActive(true);
    return;
  }
  // The picture must exist before the node appears; preview has returned already, since its record
  // needs no file.
  if (!Files::IsFile(customBanner->imgUrl)) return;
  GetNode().SetActive(true);
  if (ImageView* view = image.Get()) view->image = Utils::GetTextureFromPath(customBanner->imgUrl);
}

void CrossPromoController::OnClickCPMini() {
  if (!customBanner) return;
  const std::string& com = customBanner->com;
  const std::string address = com.starts_with("http") ? com : storeDetailsPrefix + com;
  if (auto opened = Device::Instance().OpenUrl(address); !opened) {
    Log::Warning("Cross promotion: cannot open " + address + ": " + opened.error().message);
  }
}

}  // namespace dp
