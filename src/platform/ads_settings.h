#pragma once

#include <string_view>

// Names and addresses the ads component is reached by. They belong to the
// build of the Java side, not to the code: the program may override the
// values held by ApiAds and CrossPromoController before the first Init.
namespace dp::ads_settings {

// The fully qualified class of the Java ads component. The desktop registers
// its stand-in under the same name.
inline constexpr std::string_view kJavaClassName = "com.drumpads.ads.AdsBridge";

// The Java interface whose onRewardedAdClosed(boolean) RewardCallbackProxy
// answers.
inline constexpr std::string_view kRewardCallbackInterface = "com.drumpads.ads.OnRewardedAdClosedListener";

// The store's app-details page; the promoted app's package id follows it.
inline constexpr std::string_view kStoreDetailsPrefix = "https://play.google.com/store/apps/details?id=";

}  // namespace dp::ads_settings
