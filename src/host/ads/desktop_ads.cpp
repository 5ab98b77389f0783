/*
 * Answers the app's ads calls on the desktop from a table of method names. CallStatic looks the
 * method up, compares the arguments with its signature and acts on its kind; an unknown name or a
 * mismatch returns a failure before anything happens. Since the check comes first, the cases can
 * read their arguments without testing them again. The toast view is made at the first toast and
 * reused while it lives.
 */
#include "host/ads/desktop_ads.h"

#include <map>
#include <memory>
#include <vector>

#include "services/bridge/bridge_messages.h"
#include "services/device/device.h"
#include "services/engine/engine.h"
#include "services/log/log.h"

namespace dp {
namespace {

// What a call does, shared by the methods that behave alike. A new kind needs its own case in
// CallStatic, or its calls succeed without doing anything.
enum class Kind { Ad, Analytics, Quiet, Ready, Never, Toast, Reward, Privacy, Store, MoreApps };

// The index of each argument's alternative in BridgeArg.
constexpr std::size_t kText = 0, kInt = 1, kFloat = 2, kJavaString = 4, kActivity = 6;

// The expected arguments in order, each as its index in BridgeArg. Number and types must match
// exactly: {kText, kText, kFloat} takes two texts and a float, and an int in the last place is
// refused.
struct Signature {
  Kind kind;
  std::vector<std::size_t> args;
};

// Built once, at the first call, and kept until the program ends, so references to its entries
// stay valid.
const std::map<std::string, Signature, std::less<>>& Methods() {
  static const std::map<std::string, Signature, std::less<>> methods = {
      {"Init", {Kind::Quiet, {kActivity}}},
      {"Init_Data", {Kind::Quiet, {kJavaString}}},
      {"CheckAppUpdateVersion", {Kind::Quiet, {}}},
      {"SetOrientationGame", {Kind::Quiet, {kInt}}},
      {"onPause", {Kind::Quiet, {}}},
      {"onResume", {Kind::Quiet, {}}},
      {"onDestroy", {Kind::Quiet, {}}},
      {"LoadBannerJson", {Kind::Quiet, {}}},
      {"Vibrate", {Kind::Quiet, {kText}}},
      // A rate dialog comes at every start; on the desktop it stays away.
      {"ShowRateUsDialog", {Kind::Quiet, {}}},
      {"ShowRateUsDialogGame", {Kind::Quiet, {}}},
      {"ShowRateGooglePlayCore", {Kind::Quiet, {}}},
      {"CreateVideoRewardAds", {Kind::Ad, {}}},
      {"CreateRewardVideo", {Kind::Ad, {}}},
      {"CreateInterstitialAds", {Kind::Ad, {}}},
      {"CreateInterstitialsCP", {Kind::Ad, {}}},
      {"ShowInterstitialsCP", {Kind::Ad, {}}},
      {"CreateHouseAdsInterstitial", {Kind::Ad, {}}},
      {"ShowHouseAdsInterstitial", {Kind::Ad, {}}},
      {"ShowInterstitialAds", {Kind::Ad, {}}},
      {"CreateBannerAds", {Kind::Ad, {kText, kText}}},
      {"ShowBanner", {Kind::Ad, {}}},
      {"HideBanner", {Kind::Ad, {}}},
      {"IsRewardReady", {Kind::Ready, {}}},
      {"InterstitialIsReady", {Kind::Ready, {}}},
      // No banner is ever drawn here, so screens need keep no room for one.
      {"CanShowBanner", {Kind::Never, {}}},
      {"ShowToast", {Kind::Toast, {kText}}},
      {"ShowRewardVideo", {Kind::Reward, {}}},
      {"OpenPrivacyURL", {Kind::Privacy, {}}},
      {"OpenApplicationPlayStore", {Kind::Store, {}}},
      {"MoreAppOnApplicationPlayStore", {Kind::MoreApps, {}}},
      {"SendDataEventAnalistic", {Kind::Analytics, {kText, kText}}},
      {"SendDataErorrAnalistic", {Kind::Analytics, {kText, kText}}},
      {"SendIAPEvents", {Kind::Analytics, {kText, kText, kFloat, kText, kText, kText, kText}}},
      {"SendLevelStart", {Kind::Analytics, {kText, kText}}},
      {"SendLevelCompleted", {Kind::Analytics, {kText, kText, kFloat}}},
      {"SendLevelFailed", {Kind::Analytics, {kText, kText, kFloat}}},
      {"SendCustomEvent", {Kind::Analytics, {kText, kText}}},
  };
  return methods;
}

// A Java string is shown by its size only, so its content stays out of the log. A float gets six
// decimals: 1.5 reads 1.500000. The "?" can appear only for refused calls, as no signature in the
// table lists another index.
std::string Describe(const BridgeArg& arg) {
  switch (arg.index()) {
    case kText:
      return "\"" + std::get<std::string>(arg) + "\"";
    case kInt:
      return std::to_string(std::get<int>(arg));
    case kFloat:
      return std::to_string(std::get<float>(arg));
    case kJavaString:
      return std::to_string(std::get<JavaString>(arg).text.size()) + " characters";
    case kActivity:
      return "activity";
    default:
      return "?";
  }
}

// For example SendLevelFailed("3", "easy", 1.500000). It serves both the log lines and the error
// for wrong arguments, so it must cope with arguments of any number and type.
std::string Describe(const std::string& method, const BridgeArgs& args) {
  std::string line = method + "(";
  for (std::size_t i = 0; i < args.size(); ++i) line += (i ? ", " : "") + Describe(args[i]);
  return line + ")";
}

}  // namespace

Result<BridgeValue> DesktopAds::CallStatic(const std::string& method, const BridgeArgs& args) {
  auto found = Methods().find(method);
  if (found == Methods().end()) return Fail("Desktop ads: no method " + method);
  const Signature& signature = found->second;
  bool matches = args.size() == signature.args.size();
  // The sizes are compared first and the loop stops at the first mismatch, so neither list is read
  // past its end.
  for (std::size_t i = 0; matches && i < args.size(); ++i) matches = args[i].index() == signature.args[i];
  if (!matches) return Fail("Desktop ads: wrong arguments for " + Describe(method, args));

  switch (signature.kind) {
    case Kind::Quiet:
      break;
    case Kind::Ad:
      Log::Info("Desktop ads: no advertising, " + Describe(method, args));
      break;
    case Kind::Analytics:
      Log::Info("Desktop ads: analytics " + Describe(method, args));
      break;
    case Kind::Ready:
      // Claims that an ad is ready, so an app that asks first goes on to its show call, where a
      // rewarded video pays out at once.
      return BridgeValue{true};
    case Kind::Never:
      return BridgeValue{false};
    case Kind::Toast:
      // std::get cannot throw here: the row of ShowToast asks for exactly one text, and the check
      // above has passed.
      ShowToast(std::get<std::string>(args[0]));
      break;
    case Kind::Reward:
      // Granted at once: the answer comes back as it would from the phone, as a message.
      BridgeMessages::Send(kReceiver, "Android_OnRewardClosed", "1");
      break;
    case Kind::Privacy:
      Open(method, options_.privacyUrl);
      break;
    case Kind::Store:
      Open(method, options_.storeUrl);
      break;
    case Kind::MoreApps:
      Open(method, options_.moreAppsUrl);
      break;
  }
  // An empty value means success without an answer. Open only logs a missing address or a failed
  // opening, so those calls end here as well.
  return BridgeValue{};
}

void DesktopAds::ShowToast(const std::string& message) {
  // Logged before the view is needed: without an engine this line is the only trace of the toast.
  Log::Info("Toast: " + message);
  // The handle is weak, so a view that was destroyed is made anew at the next toast.
  if (!toasts_) {
    Engine* engine = Engine::CurrentOrNull();
    if (!engine) return;
    toasts_ = ToastView::Create(engine->Persistent());
  }
  toasts_->Enqueue(message);
}

// what is the bridge method's name and appears only in the log.
void DesktopAds::Open(const std::string& what, const std::string& url) {
  if (url.empty()) {
    Log::Info("Desktop ads: " + what + " has no address here");
    return;
  }
  if (auto opened = Device::Instance().OpenUrl(url); !opened) {
    Log::Warning("Desktop ads: " + what + " cannot open " + url + ": " + opened.error().message);
  }
}

// The options move into the one component registered here, so later changes to the caller's copy
// have no effect on it.
void RegisterDesktopAds(BridgeRegistry& registry, const std::string& className, DesktopAdsOptions options) {
  registry.Register(className, std::make_shared<DesktopAds>(std::move(options)));
}

}  // namespace dp
