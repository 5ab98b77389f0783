#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ads_enums.h"
#include "services/engine/component.h"
#include "services/engine/node.h"
#include "services/engine/task.h"
#include "services/engine/task_handle.h"
#include "services/engine/weak_handle.h"

namespace dp {

class TextLabel;

// Stands in for the Java ads component in preview mode: puts placeholder
// banners, interstitials and rewarded videos on screen, made from the
// templates under "DummyAds/", and grants a rewarded video after a one-second
// countdown. It lives as a persistent object named "AdsSamplerController", so
// its placeholders are drawn over the screen. Outside preview mode every
// operation does nothing. Main thread only.
class AdsSamplerController : public Component {
 public:
  static constexpr const char* kObjectName = "AdsSamplerController";
  static constexpr int kCountdownTicks = 5;
  static constexpr double kTickSeconds = 0.2;
  static constexpr double kInterstitialSeconds = 1.0;

  WeakHandle<Node> objBanner;
  WeakHandle<Node> objInter;
  WeakHandle<Node> objReward;
  // The rewarded video's countdown line.
  WeakHandle<TextLabel> objRewardText;
  int CountReward = kCountdownTicks;
  std::function<void(bool isReward)> OnRewardClose;

  // The simulator, or nullptr when there is none.
  static AdsSamplerController* instance();
  static void Init();

  static void CreateBannerSample(TypeBanner size, BannerPosition position);
  static void ShowBanner();
  static void HideBanner();
  static void ShowInterstitialSample();
  static void ShowRewardAds(std::function<void(bool isReward)> onRewardClosed);

  // The placeholder template of that name ("DummyAds/Banners/SMART_BANNER"),
  // or nullptr for a name that has none. Its picture is the packaged image
  // of the same name.
  static std::unique_ptr<Node> BuildTemplate(const std::string& templateName);
  // The banner template for a size and position on the current screen, or
  // empty when there is none.
  static std::string BannerTemplateName(TypeBanner size, BannerPosition position);

 private:
  static AdsSamplerController* Ensure();
  Node* Place(const std::string& templateName, const std::string& objectName, bool onTop);
  Task CloseInterstitial();
  Task Countdown();

  // One countdown at a time: a new rewarded video replaces the old one, so
  // the reward is granted once.
  TaskHandle countdown_;
};

}  // namespace dp
