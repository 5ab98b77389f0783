#include "app/host_components.h"

#include <string>

#include "host/ads/desktop_ads.h"
#include "platform/ads_settings.h"

namespace dp {

void RegisterHostComponents(BridgeRegistry& registry) {
  RegisterDesktopAds(registry, std::string(ads_settings::kJavaClassName));
}

}  // namespace dp
