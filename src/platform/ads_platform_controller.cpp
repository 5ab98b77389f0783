/*
 * Carries the ad configuration to the Java side and passes notices both ways. Init instantiates
 * the template under the engine's persistent node and calls Awake, which publishes the instance,
 * registers the device listeners and then sends the configuration through ApiAds. Java messages
 * come back by the method names registered in the constructor and end in OnRewardClose or in the
 * banner record held by ApiAds. The listener ids tie the two ends of the life together: OnDestroy
 * gives back what Awake and Start took.
 */
#include "platform/ads_platform_controller.h"

#include <utility>

#include "platform/api_ads.h"
#include "platform/custom_banner.h"
#include "platform/data_local.h"
#include "services/engine/engine.h"
#include "services/log/log.h"

namespace dp {
namespace {

WeakHandle<AdsPlatformController>& Instance() {
  static WeakHandle<AdsPlatformController> instance;
  return instance;
}

std::unique_ptr<Node> BuildDefault() {
  auto node = std::make_unique<Node>(AdsPlatformController::kObjectName);
  node->Add<AdsPlatformController>();
  return node;
}

NodeTemplate& Template() {
  static NodeTemplate controllerTemplate(BuildDefault);
  return controllerTemplate;
}

// A notice has no caller to hand a failed Java call to: it ends here, logged.
void Forward(const char* what, const Status& forwarded) {
  if (!forwarded)
    Log::Error(std::string("AdsPlatformController: forwarding ") + what + " failed: " + forwarded.error().message);
}

bool IsBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n\f\v") == std::string::npos; }

}  // namespace

AdsPlatformController::AdsPlatformController() {
  RegisterMethod("Android_OnRewardClosed", [this](const std::string& text) { Android_OnRewardClosed(text); });
  RegisterMethod("Android_BannerJson", [this](const std::string& text) { Android_BannerJson(text); });
}

AdsPlatformController* AdsPlatformController::instance() { return Instance().Get(); }

void AdsPlatformController::SetTemplate(NodeTemplate controllerTemplate) {
  // An unset template brings back the default, so Init has something to instantiate whatever was
  // passed in.
  Template() = controllerTemplate.IsSet() ? std::move(controllerTemplate) : NodeTemplate(BuildDefault);
}

void AdsPlatformController::Init() {
  if (instance()) return;
  Engine* engine = Engine::CurrentOrNull();
  if (!engine) {
    Log::Error("AdsPlatformController: no engine running, the ad controller cannot be made");
    return;
  }
  Node& node = Template().Instantiate(engine->Persistent());
  node.SetName(kObjectName);
  auto* controller = node.Get<AdsPlatformController>();
  if (!controller) {
    Log::Error("AdsPlatformController: the template has no AdsPlatformController");
    // Removes the useless node from the persistent tree; instance() is still null, so a later Init
    // with a proper template can succeed.
    node.DestroyImmediate();
    return;
  }
  controller->Awake();
}

void AdsPlatformController::Awake() {
  Instance() = WeakHandle<AdsPlatformController>(this);
  // Pause, resume and quit are forwarded for the whole life of the controller.
  auto self = WeakHandle<AdsPlatformController>(this);
  Device& device = Device::Instance();
  // The listeners hold a weak handle rather than this, so a notice that outlives the controller is
  // dropped.
  pauseListener_ = device.OnPause([self] {
    if (self) Forward("pause", ApiAds::NotifyPause(true));
  });
  resumeListener_ = device.OnResume([self] {
    if (self) Forward("resume", ApiAds::NotifyPause(false));
  });
  quitListener_ = device.OnQuit([self] {
    if (self) Forward("quit", ApiAds::NotifyQuit());
  });

  if (isInitBridge) return;
  // Set before sending, so a failed send is logged once and not repeated by this controller.
  isInitBridge = true;
  if (Status sent = ApiAds::InitBridge(ConfigurationJson()); !sent)
    Log::Error("AdsPlatformController: the configuration was not sent: " + sent.error().message);
}

// Builds one list entry per network and ad kind. With Sort 2, BANNER "x" and the other ids blank,
// ADS_ADMOB yields the single entry "BANNER ADMOB", "x", 2.
std::string AdsPlatformController::ConfigurationJson() const {
  DataLocal local;
  local.delay = std::to_string(DELAY_ADS);
  local.test_ads = TEST_ADS ? "1" : "0";
  // The Java side ranks the networks by Sort; this order is only the order of the list.
  const std::pair<const char*, const ADS*> networks[] = {
      {"ADMOB", &ADS_ADMOB},     {"APPLOVIN", &ADS_APPLOVIN}, {"HUAWEI", &ADS_HUAWEI},
      {"VELMORA", &ADS_VELMORA}, {"STARTAPP", &ADS_STARTAPP},
  };
  for (const auto& [word, network] : networks) {
    const std::pair<const char*, const std::string*> kinds[] = {
        {"BANNER", &network->BANNER}, {"INTER", &network->INTER}, {"REWARD", &network->REWARD}};
    for (const auto& [kind, unitId] : kinds) {
      if (IsBlank(*unitId)) continue;
      local.data.push_back({std::string(kind) + " " + word, *unitId, network->Sort});
    }
  }
  return local.ToJson();
}

void AdsPlatformController::Start() {
  // An id of 0 means not registered, so a second Start adds no second listener.
  if (CANCEL_ONLOW_MEMORY && lowMemoryListener_ == 0) {
    auto self = WeakHandle<AdsPlatformController>(this);
    lowMemoryListener_ = Device::Instance().OnLowMemory([self] {
      if (AdsPlatformController* controller = self.Get()) controller->OnLowMemory();
    });
  }
}

void AdsPlatformController::OnDestroy() {
  Forget(pauseListener_);
  Forget(resumeListener_);
  Forget(quitListener_);
  Forget(lowMemoryListener_);
}

void AdsPlatformController::Forget(Device::ListenerId& id) {
  if (id != 0) Device::Instance().RemoveListener(id);
  // Zeroing the id makes a repeated call harmless and lets Start register again.
  id = 0;
}

void AdsPlatformController::OnLowMemory() { ApiAds::SetGameOnCriticalMemory(); }

void AdsPlatformController::Android_OnRewardClosed(const std::string& message) {
  // Only the exact text "1" counts as a reward; "true" or "1 " reports false.
  if (OnRewardClose) OnRewardClose(message == "1");
}

void AdsPlatformController::Android_BannerJson(const std::string& message) {
  // A blank or unreadable message leaves the record already held by ApiAds in place; only a parsed
  // one replaces it.
  if (IsBlank(message)) return;
  auto record = CustomBanner::FromJson(message);
  if (!record) {
    Log::Warning(record.error().message);
    return;
  }
  ApiAds::cusBanner(std::move(*record));
}

}  // namespace dp
