#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/ads_enums.h"
#include "platform/custom_banner.h"

namespace dp {

// The one gateway from the app to the Java ads component: banners,
// interstitials, rewarded videos, toasts, rate dialogs, store and privacy
// pages, update checks and analytics.
//
// Before Init has run on the device every operation is skipped and the
// readiness queries answer false. In preview mode no Java call is made: the
// ad simulator (AdsSamplerController) stands in, the readiness queries answer
// true and toasts show nothing.
//
// A failed Java call is not swallowed: it throws JavaCallError to the caller.
//
// Unlocking something behind a rewarded video:
//   if (!ApiAds::IsRewardReady()) { ApiAds::ShowToast(Localization::Instance().Get("...")); return; }
//   ApiAds::ShowRewardVideo([](bool isReward) { if (isReward) Unlock(); });
//
// Main thread only.
class ApiAds {
 public:
  using RewardAction = std::function<void(bool isReward)>;

  // The fully qualified Java class of the ads component; set it before Init
  // to use another build of the Java side.
  static std::string classJavaBridge;

  // True once Init has run on the device; never reset while the app runs.
  static bool isInit();

  static void Init();
  static void InitBridge(const std::string& data);
  static void SetGameOnCriticalMemory();
  static void CheckAppUpdateVersion();
  static void CreateVideoRewardAds();
  static void CreateInterstitialAds();
  static void CreateBannerAds(TypeBanner size, BannerPosition position);
  static void CreateInterstitialsCP();
  static void ShowInterstitialsCP();
  static void SendDataEventAnalistic(const std::string& name, const std::string& value);
  static void SendDataErorrAnalistic(const std::string& name, const std::string& value);
  static void Vibrate(std::int64_t mili);
  static void CreateHouseAdsInterstitial();
  static void ShowHouseAdsInterstitial();
  static bool IsRewardReady();
  static bool InterstitialIsReady();
  static void OpenPrivacyURL();
  static void OpenApplicationPlayStore();
  static void MoreAppOnApplicationPlayStore();
  static void ShowToast(const std::string& message);
  static void ShowRateUsDialog();
  static void ShowRateUsDialogGame();
  static void ShowRateGooglePlayCore();
  static void CreateRewardVideo();
  // onRewardClosed runs once the video closes, with whether the reward was
  // earned; it arrives later, through the ad controller.
  static void ShowRewardVideo(RewardAction onRewardClosed);
  static void HideBanner();
  static void ShowBanner();
  static void ShowInterstitialAds();
  static void SetOrientationGame(GameOrientation orientation);
  static void NotifyPause(bool pause);
  static void NotifyQuit();
  static void LoadBannerJson();

  // The pending promotion record, handed out once: a read clears it and asks
  // the Java side for the next one. Preview mode answers a fixed test record.
  static std::optional<CustomBanner> cusBanner();
  static void cusBanner(std::optional<CustomBanner> record);

  static void SendIAPEvents(const std::string& store, const std::string& Currency, float amount,
                            const std::string& item, const std::string& Categories, const std::string& GoogleReceipt,
                            const std::string& GoogleSignature);
  static void SendLevelStart(const std::string& level, const std::string& Stage);
  static void SendLevelComplete(const std::string& level, const std::string& Stage, float Score);
  static void SendLevelFailed(const std::string& level, const std::string& Stage, float Score);
  static void SendCustomEvent(const std::string& custom1, const std::string& custom2);

  // Forgets the class handle, the initialised state and the pending record,
  // so that a test starts as a fresh launch.
  static void Reset();
};

}  // namespace dp
