#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/ads_enums.h"
#include "platform/custom_banner.h"
#include "services/result.h"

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
// A failed Java call (a missing class or method, a Java exception) is not
// swallowed: every call returns it as an Error to the caller, which logs it
// (AskAds) and goes on; nothing is thrown.
//
// Unlocking something behind a rewarded video:
//   if (!AskAds("reward", ApiAds::IsRewardReady()).value_or(false)) { Toast::Show("..."); return; }
//   AskAds("reward", ApiAds::ShowRewardVideo([](bool isReward) { if (isReward) Unlock(); }));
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

  [[nodiscard]] static Status Init();
  [[nodiscard]] static Status InitBridge(const std::string& data);
  static void SetGameOnCriticalMemory();
  [[nodiscard]] static Status CheckAppUpdateVersion();
  [[nodiscard]] static Status CreateVideoRewardAds();
  [[nodiscard]] static Status CreateInterstitialAds();
  [[nodiscard]] static Status CreateBannerAds(TypeBanner size, BannerPosition position);
  [[nodiscard]] static Status CreateInterstitialsCP();
  [[nodiscard]] static Status ShowInterstitialsCP();
  [[nodiscard]] static Status SendDataEventAnalistic(const std::string& name, const std::string& value);
  [[nodiscard]] static Status SendDataErorrAnalistic(const std::string& name, const std::string& value);
  [[nodiscard]] static Status Vibrate(std::int64_t mili);
  [[nodiscard]] static Status CreateHouseAdsInterstitial();
  [[nodiscard]] static Status ShowHouseAdsInterstitial();
  [[nodiscard]] static Result<bool> IsRewardReady();
  [[nodiscard]] static Result<bool> InterstitialIsReady();
  // Whether the ads component draws the banners it is asked for, so a screen
  // keeps room for one: the simulator always does, nothing does before Init,
  // the desktop component never does.
  [[nodiscard]] static Result<bool> CanShowBanner();
  [[nodiscard]] static Status OpenPrivacyURL();
  [[nodiscard]] static Status OpenApplicationPlayStore();
  [[nodiscard]] static Status MoreAppOnApplicationPlayStore();
  [[nodiscard]] static Status ShowToast(const std::string& message);
  [[nodiscard]] static Status ShowRateUsDialog();
  [[nodiscard]] static Status ShowRateUsDialogGame();
  [[nodiscard]] static Status ShowRateGooglePlayCore();
  [[nodiscard]] static Status CreateRewardVideo();
  // onRewardClosed runs once the video closes, with whether the reward was
  // earned; it arrives later, through the ad controller.
  [[nodiscard]] static Status ShowRewardVideo(RewardAction onRewardClosed);
  [[nodiscard]] static Status HideBanner();
  [[nodiscard]] static Status ShowBanner();
  [[nodiscard]] static Status ShowInterstitialAds();
  [[nodiscard]] static Status SetOrientationGame(GameOrientation orientation);
  [[nodiscard]] static Status NotifyPause(bool pause);
  [[nodiscard]] static Status NotifyQuit();
  [[nodiscard]] static Status LoadBannerJson();

  // The pending promotion record, handed out once: a read clears it and asks
  // the Java side for the next one. Preview mode answers a fixed test record.
  [[nodiscard]] static Result<std::optional<CustomBanner>> cusBanner();
  static void cusBanner(std::optional<CustomBanner> record);

  [[nodiscard]] static Status SendIAPEvents(const std::string& store, const std::string& Currency, float amount,
                                            const std::string& item, const std::string& Categories,
                                            const std::string& GoogleReceipt, const std::string& GoogleSignature);
  [[nodiscard]] static Status SendLevelStart(const std::string& level, const std::string& Stage);
  [[nodiscard]] static Status SendLevelComplete(const std::string& level, const std::string& Stage, float Score);
  [[nodiscard]] static Status SendLevelFailed(const std::string& level, const std::string& Stage, float Score);
  [[nodiscard]] static Status SendCustomEvent(const std::string& custom1, const std::string& custom2);

  // Forgets the class handle, the initialised state and the pending record,
  // so that a test starts as a fresh launch.
  static void Reset();
};

}  // namespace dp
