/*
 * Routes the game's ad requests to the Java component, or to the on-screen simulator in preview
 * mode. Init must come first: it finds the Java class, marks the bridge live and makes the
 * platform controller, which sends the configuration back through InitBridge. Requests then pass
 * through Call or Ask, which do nothing while the bridge is not live. Answers arrive later by way
 * of the controller, as a reward action or a custom banner record kept in the shared state.
 */
#include "platform/api_ads.h"

#include <utility>

#include "platform/ads_platform_controller.h"
#include "platform/ads_sampler_controller.h"
#include "platform/ads_settings.h"
#include "services/bridge/bridge.h"
#include "services/device/device.h"
#include "services/log/log.h"

namespace dp {
namespace {

// Whenever isInit is true, javaClass holds a value; Call and Ask dereference it on that promise.
// Init sets the class first, and Reset clears both together.
struct BridgeState {
  std::optional<JavaClass> javaClass;
  bool isInit = false;
  std::optional<CustomBanner> customBanner;
};

BridgeState& State() {
  static BridgeState state;
  return state;
}

bool IsPreview() { return Device::Instance().IsPreview(); }

// Success means either that the Java call went through or that the bridge is not live and nothing
// was sent. Init leaves isInit false in preview mode, so operations without a preview branch of
// their own quietly succeed there.
Status Call(const std::string& method, const BridgeArgs& args = {}) {
  BridgeState& state = State();
  if (!state.isInit) return {};
  return Bridge::Current().CallVoid(*state.javaClass, method, args);
}

Result<bool> Ask(const std::string& method) {
  BridgeState& state = State();
  // Before Init the answer is a plain false, not an error, so nothing is reported as ready.
  if (!state.isInit) return false;
  return Bridge::Current().CallBool(*state.javaClass, method);
}

CustomBanner PreviewRecord() { return {"Tes", "Tes.app", "Tes App Banner Custom", "Tes", "Tes"}; }

}  // namespace

std::string ApiAds::classJavaBridge{ads_settings::kJavaClassName};

bool ApiAds::isInit() { return State().isInit; }

Status ApiAds::Init() {
  BridgeState& state = State();
  if (state.isInit) return {};
  Log::Info("Init Api Ads");
  if (IsPreview()) {
    // isInit stays false on this path, so a repeated Init comes through here again; both
    // controllers return at once when they already exist.
    AdsSamplerController::Init();
    AdsPlatformController::Init();
    return {};
  }
  // The class name is read only here, so changing classJavaBridge afterwards has no effect until
  // Reset and another Init. A failed lookup leaves isInit false, and Init can be tried again.
  auto javaClass = Bridge::Current().FindClass(classJavaBridge);
  if (!javaClass) return std::unexpected(javaClass.error());
  state.javaClass = *javaClass;
  // Set before the call: a failing "Init" still leaves the bridge live, as the
  // Java side may have come up halfway.
  state.isInit = true;
  if (Status done = Call("Init", {JavaActivity{}}); !done) return done;
  Log::Info("Init Api Ads Success");
  // The controller sends the configuration as it is made, so "Init" always
  // reaches the Java side before "Init_Data".
  AdsPlatformController::Init();
  return {};
}

// Called from the controller's Awake, and so needs isInit to be set already; otherwise Call drops
// the data and reports success.
Status ApiAds::InitBridge(const std::string& data) { return Call("Init_Data", {JavaString{data}}); }

void ApiAds::SetGameOnCriticalMemory() {}

Status ApiAds::CheckAppUpdateVersion() { return Call("CheckAppUpdateVersion"); }
Status ApiAds::CreateVideoRewardAds() { return Call("CreateVideoRewardAds"); }
Status ApiAds::CreateInterstitialAds() { return Call("CreateInterstitialAds"); }

Status ApiAds::CreateBannerAds(TypeBanner size, BannerPosition position) {
  if (IsPreview()) {
    AdsSamplerController::CreateBannerSample(size, position);
    return {};
  }
  // Both values cross as text: BANNER at BAWAH_TENGAH is sent as "BANNER" and "BAWAH_TENGAH".
  return Call("CreateBannerAds", {std::string(NameOf(size)), std::string(NameOf(position))});
}

Status ApiAds::CreateInterstitialsCP() { return Call("CreateInterstitialsCP"); }
Status ApiAds::ShowInterstitialsCP() { return Call("ShowInterstitialsCP"); }

Status ApiAds::SendDataEventAnalistic(const std::string& name, const std::string& value) {
  return Call("SendDataEventAnalistic", {name, value});
}

Status ApiAds::SendDataErorrAnalistic(const std::string& name, const std::string& value) {
  return Call("SendDataErorrAnalistic", {name, value});
}

// The duration crosses as decimal text, 50 as "50", not as a number.
Status ApiAds::Vibrate(std::int64_t mili) { return Call("Vibrate", {std::to_string(mili)}); }

Status ApiAds::CreateHouseAdsInterstitial() { return Call("CreateHouseAdsInterstitial"); }

Status ApiAds::ShowHouseAdsInterstitial() {
  if (IsPreview()) {
    AdsSamplerController::ShowInterstitialSample();
    return {};
  }
  return Call("ShowHouseAdsInterstitial");
}

// The simulator builds its placeholders on request, so in preview mode the three questions are
// answered with true.
Result<bool> ApiAds::IsRewardReady() { return IsPreview() ? Result<bool>(true) : Ask("IsRewardReady"); }
Result<bool> ApiAds::InterstitialIsReady() { return IsPreview() ? Result<bool>(true) : Ask("InterstitialIsReady"); }
Result<bool> ApiAds::CanShowBanner() { return IsPreview() ? Result<bool>(true) : Ask("CanShowBanner"); }

Status ApiAds::OpenPrivacyURL() { return Call("OpenPrivacyURL"); }
Status ApiAds::OpenApplicationPlayStore() { return Call("OpenApplicationPlayStore"); }
Status ApiAds::MoreAppOnApplicationPlayStore() { return Call("MoreAppOnApplicationPlayStore"); }
Status ApiAds::ShowToast(const std::string& message) { return Call("ShowToast", {message}); }
Status ApiAds::ShowRateUsDialog() { return Call("ShowRateUsDialog"); }
Status ApiAds::ShowRateUsDialogGame() { return Call("ShowRateUsDialogGame"); }
Status ApiAds::ShowRateGooglePlayCore() { return Call("ShowRateGooglePlayCore"); }
Status ApiAds::CreateRewardVideo() { return Call("CreateRewardVideo"); }

Status ApiAds::ShowRewardVideo(RewardAction onRewardClosed) {
  if (IsPreview()) {
    AdsSamplerController::ShowRewardAds(std::move(onRewardClosed));
    return {};
  }
  // With no live bridge the video cannot be shown; the action is dropped without being called.
  if (!State().isInit) return {};
  AdsPlatformController::Init();
  if (AdsPlatformController* controller = AdsPlatformController::instance()) {
    // Stored before the Java call, because the closing message reaches Android_OnRewardClosed,
    // which runs whatever action is set at that moment.
    controller->OnRewardClose = std::move(onRewardClosed);
  }
  return Call("ShowRewardVideo");
}

Status ApiAds::HideBanner() {
  if (IsPreview()) {
    // The simulator's own method would create it through Ensure; this test keeps a hide request
    // from doing so. ShowBanner and ShowInterstitialAds below hold to the same rule.
    if (AdsSamplerController::instance()) AdsSamplerController::HideBanner();
    return {};
  }
  return Call("HideBanner");
}

Status ApiAds::ShowBanner() {
  if (IsPreview()) {
    if (AdsSamplerController::instance()) AdsSamplerController::ShowBanner();
    return {};
  }
  return Call("ShowBanner");
}

Status ApiAds::ShowInterstitialAds() {
  if (IsPreview()) {
    if (AdsSamplerController::instance()) AdsSamplerController::ShowInterstitialSample();
    return {};
  }
  return Call("ShowInterstitialAds");
}

Status ApiAds::SetOrientationGame(GameOrientation orientation) {
  return Call("SetOrientationGame", {JavaNumberOf(orientation)});
}

Status ApiAds::NotifyPause(bool pause) { return Call(pause ? "onPause" : "onResume"); }
Status ApiAds::NotifyQuit() { return Call("onDestroy"); }
Status ApiAds::LoadBannerJson() { return Call("LoadBannerJson"); }

// Reads run one step behind delivery. The first read usually returns nothing but asks for a
// record; once Android_BannerJson has stored it, the next read returns it and asks for another. An
// empty result is a normal success, also before Init.
Result<std::optional<CustomBanner>> ApiAds::cusBanner() {
  if (IsPreview()) return PreviewRecord();
  // The slot is emptied before the request, so a record delivered during the call is kept for the
  // next read and not mistaken for this one.
  std::optional<CustomBanner> record = std::exchange(State().customBanner, std::nullopt);
  // Each read asks for the next record, so every delivered one is handed out once.
  if (Status asked = LoadBannerJson(); !asked) {
    // The caller never sees this record: keep it for the next read.
    State().customBanner = std::move(record);
    return std::unexpected(asked.error());
  }
  return record;
}

// Holds one record: a new delivery replaces an unread one, and nullopt clears the slot.
void ApiAds::cusBanner(std::optional<CustomBanner> record) { State().customBanner = std::move(record); }

Status ApiAds::SendIAPEvents(const std::string& store, const std::string& Currency, float amount,
                             const std::string& item, const std::string& Categories, const std::string& GoogleReceipt,
                             const std::string& GoogleSignature) {
  return Call("SendIAPEvents", {store, Currency, amount, item, Categories, GoogleReceipt, GoogleSignature});
}

Status ApiAds::SendLevelStart(const std::string& level, const std::string& Stage) {
  return Call("SendLevelStart", {level, Stage});
}

Status ApiAds::SendLevelComplete(const std::string& level, const std::string& Stage, float Score) {
  // The Java method is "SendLevelCompleted", unlike the name here; the string must match the Java
  // side.
  return Call("SendLevelCompleted", {level, Stage, Score});
}

Status ApiAds::SendLevelFailed(const std::string& level, const std::string& Stage, float Score) {
  return Call("SendLevelFailed", {level, Stage, Score});
}

Status ApiAds::SendCustomEvent(const std::string& custom1, const std::string& custom2) {
  return Call("SendCustomEvent", {custom1, custom2});
}

// Forgets the class, the live flag and any unread record, so the next Init looks the class up
// again. The two controllers and classJavaBridge are kept elsewhere and stay as they are.
void ApiAds::Reset() { State() = {}; }

}  // namespace dp
