#pragma once

#include <optional>

#include "platform/ads_enums.h"
#include "services/engine/component.h"
#include "services/ui/vec2.h"

namespace dp {

// Places a banner placeholder where the Java side draws its banner: moves the
// node's first child to the corner or edge of the screen that position names.
// The Java side places it in screen pixels (Device's screen size); the
// placeholder lies on the canvas, so those pixels are scaled onto the canvas
// and the banner stays inside it whatever the screen's or window's size.
// Main thread only.
class BannerSizer : public Component {
 public:
  // Kept with the placeholder; the placement depends on position only.
  TypeBanner typeBanner = TypeBanner::BANNER;
  BannerPosition position = BannerPosition::BAWAH_TENGAH;

  void Start() override { SetPosition(); }
  void SetPosition();
  // The banner's centre in screen pixels from the screen's centre (y up), as
  // the Java side places it; nothing for the full-width banners, which stay
  // where their layout puts them.
  static std::optional<Vec2> PositionInScreen(BannerPosition position, int screenWidth, int screenHeight);

  // Banner units (a 320 × 50 banner at 800 × 480) to screen pixels.
  static int GetWidthInScreen(int size);
  static int GetHeightInScreen(int size);
  // Density-independent sizes to pixels and back, at the screen's dpi.
  static int bannerSizeToPixels(int size);
  static int pixelsToBannerSize(int size);
};

}  // namespace dp
