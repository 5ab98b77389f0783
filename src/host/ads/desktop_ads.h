#pragma once

#include <string>

#include "host/ads/toast_view.h"
#include "services/bridge/bridge_component.h"
#include "services/bridge/bridge_registry.h"
#include "services/engine/weak_handle.h"

namespace dp {

// Addresses the desktop opens for the store, rate and privacy calls; an empty
// one makes its call do nothing.
struct DesktopAdsOptions {
  std::string privacyUrl;
  std::string storeUrl;  // the app's own store page (store, rate, update)
  std::string moreAppsUrl;
};

// The ads component on the desktop. There is no advertising here: banners
// and interstitials are logged, a rewarded video grants its reward at once
// (the message "1" arrives on the next frame), toasts are drawn over the
// window, analytics calls are logged, store and privacy calls open the
// configured address. Main thread only, called through the bridge.
class DesktopAds : public BridgeComponent {
 public:
  // The receiver of the ads component's messages in the app.
  static constexpr const char* kReceiver = "AdsPlatformController";

  explicit DesktopAds(DesktopAdsOptions options = {}) : options_(std::move(options)) {}

  Result<BridgeValue> CallStatic(const std::string& method, const BridgeArgs& args) override;

  // The toast view, or nullptr until the first toast.
  ToastView* Toasts() const { return toasts_.Get(); }

 private:
  void ShowToast(const std::string& message);
  void Open(const std::string& what, const std::string& url);

  DesktopAdsOptions options_;
  WeakHandle<ToastView> toasts_;
};

// Serves the ads calls of the app on the desktop under className, the Java
// class name the app asks for.
void RegisterDesktopAds(BridgeRegistry& registry, const std::string& className, DesktopAdsOptions options = {});

}  // namespace dp
