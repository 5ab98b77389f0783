#include "kits/loading_scene.h"

#include "platform/api_ads.h"
#include "platform/java_call_error.h"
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
  appOpen = store.GetInt("AppShowGameOpen", 0) + 1;
  store.SetInt("ShowRateUsDialog", 1);
  store.SetInt("AppShowGameOpen", appOpen);
  Invoke("IniAds", 0.5);
  Invoke("LoadMenuScene", 3.5);
}

void LoadingScene::IniAds() {
  Guarded("Init", [] { ApiAds::Init(); });
  Guarded("SetOrientationGame", [] { ApiAds::SetOrientationGame(GameOrientation::LANDSCAPE); });
  Guarded("CreateBannerAds", [] { ApiAds::CreateBannerAds(TypeBanner::BANNER, BannerPosition::BAWAH_TENGAH); });
  Guarded("HideBanner", [] { ApiAds::HideBanner(); });
  Guarded("CreateRewardVideo", [] { ApiAds::CreateRewardVideo(); });
  Guarded("CreateInterstitialAds", [] { ApiAds::CreateInterstitialAds(); });
  Guarded("CreateHouseAdsInterstitial", [] { ApiAds::CreateHouseAdsInterstitial(); });
}

void LoadingScene::LoadMenuScene() {
  SettingsStore& store = Prefs::Current();
  store.SetInt("ShowRateUsDialog", 0);
  int opened = store.GetInt("AppShowGameOpen", 0);
  if (opened > 0 && opened % 2 == 0) Guarded("ShowHouseAdsInterstitial", [] { ApiAds::ShowHouseAdsInterstitial(); });
  Guarded("ShowRateUsDialog", [] { ApiAds::ShowRateUsDialog(); });
  Guarded("CheckAppUpdateVersion", [] { ApiAds::CheckAppUpdateVersion(); });
  Guarded("ShowBanner", [] { ApiAds::ShowBanner(); });
  if (auto flushed = store.Flush(); !flushed) Log::Error("LoadMenuScene: " + flushed.error().message);
  if (auto loaded = Engine::Current().LoadScreen(kMenuScreen); !loaded) Log::Error(loaded.error().message);
}

}  // namespace dp
