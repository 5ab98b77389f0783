#pragma once

#include <functional>
#include <string>

#include "services/device/device.h"
#include "services/engine/component.h"
#include "services/engine/node_template.h"
#include "services/engine/weak_handle.h"

namespace dp {

// The unit ids of one ad network; a blank id means the network serves no ads
// of that kind. Sort is the network's rank, passed on to the Java side as is.
struct ADS {
  int Sort = 0;
  std::string BANNER;
  std::string INTER;
  std::string REWARD;
};

// The single persistent ad controller, named "AdsPlatformController": it
// carries the ad configuration and sends it once to the Java side, forwards
// the app's pause, resume, quit and low-memory notices, and receives the Java
// side's messages ("Android_OnRewardClosed", "Android_BannerJson").
//
// Made by Init from the template set with SetTemplate, which fills in the
// configuration; unit ids are configuration and never live in the code.
// Main thread only.
class AdsPlatformController : public Component {
 public:
  static constexpr const char* kObjectName = "AdsPlatformController";

  int DELAY_ADS = 0;
  bool TEST_ADS = false;
  bool CANCEL_ONLOW_MEMORY = false;
  ADS ADS_ADMOB;
  ADS ADS_STARTAPP;
  ADS ADS_VELMORA;
  ADS ADS_APPLOVIN;
  ADS ADS_HUAWEI;
  bool isInitBridge = false;
  // The pending reward action; it stays after it has run and is replaced by
  // the next rewarded video.
  std::function<void(bool isReward)> OnRewardClose;

  AdsPlatformController();

  // The current controller, or nullptr.
  static AdsPlatformController* instance();
  // Makes the controller when there is none, as a persistent object of the
  // running engine.
  static void Init();
  // The template Init instantiates: a node holding an AdsPlatformController
  // with its configuration. The default one has no unit ids.
  static void SetTemplate(NodeTemplate controllerTemplate);

  // The configuration as the Java side reads it ("Init_Data").
  std::string ConfigurationJson() const;

  void Start() override;
  void OnDestroy() override;
  void OnLowMemory();
  void Android_OnRewardClosed(const std::string& message);
  void Android_BannerJson(const std::string& message);

 private:
  // The creation step: becomes the instance and sends the configuration once.
  void Awake();
  void Forget(Device::ListenerId& id);

  Device::ListenerId pauseListener_ = 0;
  Device::ListenerId resumeListener_ = 0;
  Device::ListenerId quitListener_ = 0;
  Device::ListenerId lowMemoryListener_ = 0;
};

}  // namespace dp
