/*
 * Hands the outcome of a rewarded ad to the ad controller's action.
 */
#include "platform/reward_callback_proxy.h"

#include "platform/ads_platform_controller.h"
#include "services/log/log.h"

namespace dp {

void RewardCallbackProxy::onRewardedAdClosed(bool isReward) {
  AdsPlatformController* controller = AdsPlatformController::instance();
  // Without a controller or action, the outcome is only logged.
  if (controller && controller->OnRewardClose) controller->OnRewardClose(isReward);
  Log::Info(std::string("ENTER callback onSuccess: ") + (isReward ? "True" : "False"));
}

}  // namespace dp
