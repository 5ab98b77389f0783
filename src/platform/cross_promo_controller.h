#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/custom_banner.h"
#include "services/engine/component.h"
#include "services/engine/weak_handle.h"
#include "services/ui/image_view.h"
#include "services/ui/text_label.h"

namespace dp {

// Shows the pending promotion record in a small panel once the app has been
// launched a few times; a click opens the promoted app's store page or
// address. Main thread only.
class CrossPromoController : public Component {
 public:
  // The launch counter the installer stores; the panel waits for this many launches.
  static constexpr const char* kLaunchCounterKey = "AppShowGameOpen";
  static constexpr int kMinLaunches = 3;

  WeakHandle<ImageView> image;
  WeakHandle<TextLabel> textView;
  WeakHandle<Node> panelPromo;
  std::optional<CustomBanner> customBanner;

  // The store's app-details page; the package id follows it.
  static std::string storeDetailsPrefix;
  // How a stored int is read (key, value when absent). The program points it
  // at the settings store; by default every key is absent.
  using StoredIntReader = std::function<int(const std::string& key, int fallback)>;
  static void SetStoredIntReader(StoredIntReader reader);

  CrossPromoController();

  void Start() override;
  void Show();
  void OnClickCPMini();
};

}  // namespace dp
