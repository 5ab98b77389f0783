/*
 * Counts the start of the app, then runs two delayed steps: the ads set-up after 0.5 s and the
 * move to the menu after 3.5 s. Start schedules both by name, so the names registered in the
 * constructor must match the ones it passes to Invoke. The steps share their state through the
 * settings store, where the start counter is kept.
 */
#include "kits/loading_scene.h"

#include "platform/api_ads.h"
#include "platform/ask_ads.h"
#include "platform/prefs.h"
#include "services/engine/engine.h"
#include "services/log/log.h"

namespace dp {

LoadingScene::LoadingScene() {
  RegisterMethod("IniAds", [this] { IniAds(); });
  RegisterMethod("LoadMenuScene", [this] { LoadMenuScene(); });
}

void LoadingScene::Start() {
  SettingsStore& store = Prefs::Current();
  // A missing counter reads as 0, so the first start stores 1. The "ShowRateUsDialog" value set to
  // 1 below goes back to 0 in LoadMenuScene.
  appOpen = store.GetInt("AppShowGameOpen", 0) + 1;
  store.SetInt("ShowRateUsDialog", 1);
  store.SetInt("AppShowGameOpen", appOpen);
  Invoke("IniAds", 0.5);
  Invoke("LoadMenuScene", 3.5);
}

void LoadingScene::IniAds() {
  StartUpStep("Init", ApiAds::Init());
  StartUpStep("SetOrientationGame", ApiAds::SetOrientationGame(GameOrientation::LANDSCAPE));
  StartUpStep("CreateBannerAds", ApiAds::CreateBannerAds(TypeBanner::BANNER, BannerPosition::BAWAH_TENGAH));
  StartUpStep("HideBanner", ApiAds::HideBanner());
  StartUpStep("CreateRewardVideo", ApiAds::CreateRewardVideo());
  StartUpStep("CreateInterstitialAds", ApiAds::CreateInterstitialAds());
  StartUpStep("CreateHouseAdsInterstitial", ApiAds::CreateHouseAdsInterstitial());
}

void LoadingScene::LoadMenuScene() {
  SettingsStore& store = Prefs::Current();
  store.SetInt("ShowRateUsDialog", 0);
  int opened = store.GetInt("AppShowGameOpen", 0);
  // The house ad is for every second start: counts 2, 4 and 6 ask for it, 1, 3 and 5 do not.
  if (opened > 0 && opened % 2 == 0) StartUpStep("ShowHouseAdsInterstitial", ApiAds::ShowHouseAdsInterstitial());
  StartUpStep("ShowRateUsDialog", ApiAds::ShowRateUsDialog());
  StartUpStep("CheckAppUpdateVersion", ApiAds::CheckAppUpdateVersion());
  StartUpStep("ShowBanner", ApiAds::ShowBanner());
  // The settings are flushed before the screen changes. A failed flush is logged and the menu is
  // opened all the same.
  if (auto flushed = store.Flush(); !flushed) Log::Error("LoadMenuScene: " + flushed.error().message);
  if (auto loaded = Engine::Current().LoadScreen(kMenuScreen); !loaded) Log::Error(loaded.error().message);
}

}  // namespace dp
