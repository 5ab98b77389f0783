#pragma once

namespace dp {

// The app's side of the Java rewarded-ad callback interface
// (ads_settings::kRewardCallbackInterface). Nothing registers it today: the
// outcome of a rewarded video reaches the app as the message
// "Android_OnRewardClosed". Main thread only.
class RewardCallbackProxy {
 public:
  // Runs the ad controller's pending reward action, if any, with isReward.
  void onRewardedAdClosed(bool isReward);
};

}  // namespace dp
