#pragma once

#include "platform/ads_enums.h"
#include "services/engine/component.h"

namespace dp {

// Places a banner placeholder where the Java side draws its banner: moves the
// node's first child to the corner or edge of the screen that position names,
// sized as the banner is at the screen's scale. Figures are screen pixels
// from Device. Main thread only.
class BannerSizer : public Component {
 public:
  // Kept with the placeholder; the placement depends on position only.
  TypeBanner typeBanner = TypeBanner::BANNER;
  BannerPosition position = BannerPosition::BAWAH_TENGAH;

  void Start() override { SetPosition(); }
  void SetPosition();

  // Banner units (a 320 × 50 banner at 800 × 480) to screen pixels.
  static int GetWidthInScreen(int size);
  static int GetHeightInScreen(int size);
  // Density-independent sizes to pixels and back, at the screen's dpi.
  static int bannerSizeToPixels(int size);
  static int pixelsToBannerSize(int size);
};

}  // namespace dp
