/*
 * Turns requests for ads, analytics and store pages into calls by name on one Java class, through
 * the helpers Call and Ask. Init finds that class, marks the bridge live and only then makes the
 * controller that sends the configuration. In preview mode Init leaves the bridge unmarked, so an
 * operation either goes to the simulator or falls through to Call and is skipped. The shared state
 * is a single BridgeState, which also holds a promotion record between its delivery and the next
 * read.
 */
#include "platform/api_ads.h"

#include <utility>

#include "platform/ads_platform_controller.h"
#include "platform/ads_sampler_controller.h"
#include "platform/ads_settings.h"
#include "platform/java_call_error.h"
#include "services/bridge/bridge.h"
#include "services/device/device.h"
#include "services/log/log.h"

namespace dp {
namespace {

// Once isInit is true, javaClass must hold a value: Call and Ask dereference it on the strength of
// the flag alone. customBanner is independent of both and may be filled or empty at any time.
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

// Does nothing until the bridge is live, which is why most operations below need no check of their
// own. A failure reported by the bridge becomes a JavaCallError carrying the same message.
void Call(const std::string& method, const BridgeArgs& args = {}) {
  BridgeState& state = State();
  if (!state.isInit) return;
  auto done = Bridge::Current().CallVoid(*state.javaClass, method, args);
  if (!done) throw JavaCallError(done.error().message);
}

// Keeps two outcomes apart: a Java side that answers false returns false, while a call that fails
// throws. False also stands for a bridge that is not live yet.
bool Ask(const std::string& method) {
  BridgeState& state = State();
  if (!state.isInit) return false;
  auto answer = Bridge::Current().CallBool(*state.javaClass, method);
  if (!answer) throw JavaCallError(answer.error().message);
  return *answer;
}

CustomBanner PreviewRecord() { return {"Tes", "Tes.app", "Tes App Banner Custom", "Tes", "Tes"}; }

}  // namespace

std::string ApiAds::classJavaBridge{ads_settings::kJavaClassName};

bool ApiAds::isInit() { return State().isInit; }

void ApiAds::Init() {
  BridgeState& state = State();
  // Guards the device path only. Preview mode returns before isInit is set, so a repeated Init
  // there runs both controllers' Init again.
  if (state.isInit) return;
  Log::Info("Init Api Ads");
  if (IsPreview()) {
    AdsSamplerController::Init();
    AdsPlatformController::Init();
    return;
  }
  auto javaClass = Bridge::Current().FindClass(classJavaBridge);
  // Throws with isInit still false, so a later Init searches for the class again, for instance
  // after classJavaBridge has been changed.
  if (!javaClass) throw JavaCallError(javaClass.error().message);
  state.javaClass = *javaClass;
  // Set before the call: a failing "Init" still leaves the bridge live, as the
  // Java side may have come up halfway.
  state.isInit = true;
  Call("Init", {JavaActivity{}});
  Log::Info("Init Api Ads Success");
  // The controller sends the configuration as it is made, so "Init" always
  // reaches the Java side before "Init_Data".
  AdsPlatformController::Init();
}

// The data is dropped without an error while the bridge is not live, so this has to come after
// Init has set isInit.
void ApiAds::InitBridge(const std::string& data) { Call("Init_Data", {JavaString{data}}); }

void ApiAds::SetGameOnCriticalMemory() {}

void ApiAds::CheckAppUpdateVersion() { Call("CheckAppUpdateVersion"); }
void ApiAds::CreateVideoRewardAds() { Call("CreateVideoRewardAds"); }
void ApiAds::CreateInterstitialAds() { Call("CreateInterstitialAds"); }

void ApiAds::CreateBannerAds(TypeBanner size, BannerPosition position) {
  if (IsPreview()) {
    AdsSamplerController::CreateBannerSample(size, position);
    return;
  }
  // Size and position cross to Java as their names in text, so the strings NameOf gives are part
  // of the contract with the Java side.
  Call("CreateBannerAds", {std::string(NameOf(size)), std::string(NameOf(position))});
}

void ApiAds::CreateInterstitialsCP() { Call("CreateInterstitialsCP"); }
void ApiAds::ShowInterstitialsCP() { Call("ShowInterstitialsCP"); }

void ApiAds::SendDataEventAnalistic(const std::string& name, const std::string& value) {
  Call("SendDataEventAnalistic", {name, value});
}

void ApiAds::SendDataErorrAnalistic(const std::string& name, const std::string& value) {
  Call("SendDataErorrAnalistic", {name, value});
}

// The duration crosses as decimal text, not as a number: 250 is sent as "250".
void ApiAds::Vibrate(std::int64_t mili) { Call("Vibrate", {std::to_string(mili)}); }

void ApiAds::CreateHouseAdsInterstitial() { Call("CreateHouseAdsInterstitial"); }

void ApiAds::ShowHouseAdsInterstitial() {
  if (IsPreview()) {
    AdsSamplerController::ShowInterstitialSample();
    return;
  }
  Call("ShowHouseAdsInterstitial");
}

// The preview test has to come first: Ask would answer false there, as the bridge is not live.
bool ApiAds::IsRewardReady() { return IsPreview() || Ask("IsRewardReady"); }
bool ApiAds::InterstitialIsReady() { return IsPreview() || Ask("InterstitialIsReady"); }

void ApiAds::OpenPrivacyURL() { Call("OpenPrivacyURL"); }
void ApiAds::OpenApplicationPlayStore() { Call("OpenApplicationPlayStore"); }
void ApiAds::MoreAppOnApplicationPlayStore() { Call("MoreAppOnApplicationPlayStore"); }
void ApiAds::ShowToast(const std::string& message) { Call("ShowToast", {message}); }
void ApiAds::ShowRateUsDialog() { Call("ShowRateUsDialog"); }
void ApiAds::ShowRateUsDialogGame() { Call("ShowRateUsDialogGame"); }
void ApiAds::ShowRateGooglePlayCore() { Call("ShowRateGooglePlayCore"); }
void ApiAds::CreateRewardVideo() { Call("CreateRewardVideo"); }

void ApiAds::ShowRewardVideo(RewardAction onRewardClosed) {
  if (IsPreview()) {
    AdsSamplerController::ShowRewardAds(std::move(onRewardClosed));
    return;
  }
  if (!State().isInit) return;
  // Init may have thrown from its Java call before it reached the controller, and a second Init
  // returns at once, so the controller is asked for again here.
  AdsPlatformController::Init();
  if (AdsPlatformController* controller = AdsPlatformController::instance()) {
    // Set before the Java call, so that the callback is in place however soon the video closes. It
    // replaces the callback of an earlier video.
    controller->OnRewardClose = std::move(onRewardClosed);
  }
  Call("ShowRewardVideo");
}

void ApiAds::HideBanner() {
  if (IsPreview()) {
    if (AdsSamplerController::instance()) AdsSamplerController::HideBanner();
    return;
  }
  Call("HideBanner");
}

void ApiAds::ShowBanner() {
  if (IsPreview()) {
    if (AdsSamplerController::instance()) AdsSamplerController::ShowBanner();
    return;
  }
  Call("ShowBanner");
}

void ApiAds::ShowInterstitialAds() {
  if (IsPreview()) {
    if (AdsSamplerController::instance()) AdsSamplerController::ShowInterstitialSample();
    return;
  }
  Call("ShowInterstitialAds");
}

void ApiAds::SetOrientationGame(GameOrientation orientation) {
  // The orientation crosses as a number, unlike the banner's size and position, which cross as
  // names.
  Call("SetOrientationGame", {JavaNumberOf(orientation)});
}

void ApiAds::NotifyPause(bool pause) { Call(pause ? "onPause" : "onResume"); }
void ApiAds::NotifyQuit() { Call("onDestroy"); }
void ApiAds::LoadBannerJson() { Call("LoadBannerJson"); }

std::optional<CustomBanner> ApiAds::cusBanner() {
  if (IsPreview()) return PreviewRecord();
  // The slot is emptied before the next record is asked for. A record delivered during
  // LoadBannerJson then lands in the empty slot and waits for the next read, instead of being
  // taken or cleared by this one.
  std::optional<CustomBanner> record = std::exchange(State().customBanner, std::nullopt);
  // Each read asks for the next record, so every delivered one is handed out once.
  try {
    LoadBannerJson();
  } catch (...) {
    // The caller never sees this record: keep it for the next read.
    State().customBanner = std::move(record);
    throw;
  }
  return record;
}

// Overwrites a record that has not been read yet, so at most one is pending; an empty value clears
// it.
void ApiAds::cusBanner(std::optional<CustomBanner> record) { State().customBanner = std::move(record); }

void ApiAds::SendIAPEvents(const std::string& store, const std::string& Currency, float amount, const std::string& item,
                           const std::string& Categories, const std::string& GoogleReceipt,
                           const std::string& GoogleSignature) {
  Call("SendIAPEvents", {store, Currency, amount, item, Categories, GoogleReceipt, GoogleSignature});
}

void ApiAds::SendLevelStart(const std::string& level, const std::string& Stage) {
  Call("SendLevelStart", {level, Stage});
}

void ApiAds::SendLevelComplete(const std::string& level, const std::string& Stage, float Score) {
  // The Java method is called "SendLevelCompleted", with a final "d" that this method's name
  // lacks. The bridge goes by the string, so the two must not be made to match on this side alone.
  Call("SendLevelCompleted", {level, Stage, Score});
}

void ApiAds::SendLevelFailed(const std::string& level, const std::string& Stage, float Score) {
  Call("SendLevelFailed", {level, Stage, Score});
}

void ApiAds::SendCustomEvent(const std::string& custom1, const std::string& custom2) {
  Call("SendCustomEvent", {custom1, custom2});
}

// Leaves classJavaBridge and the controllers as they are; an overridden class name therefore
// survives and is used by the next Init.
void ApiAds::Reset() { State() = {}; }

}  // namespace dp
