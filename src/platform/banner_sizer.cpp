/*
 * Works out where a banner belongs on the screen and moves its placeholder there. SetPosition
 * takes the screen size, has PositionInScreen compute the banner's centre in whole pixels, then
 * scales that point onto the canvas. The size helpers round the scale factor, not the product, so
 * sizes grow in whole steps.
 */
#include "platform/banner_sizer.h"

#include <cmath>

#include "services/device/device.h"
#include "services/engine/node.h"
#include "services/ui/canvas_rect.h"
#include "services/ui/rect_transform.h"

namespace dp {
namespace {

// The nearest integer, a half going to the even neighbour (2.5 → 2, 3.5 → 4),
// as the Java side rounds its scale.
int Nearest(double value) { return static_cast<int>(std::nearbyint(value)); }

}  // namespace

// A 1920-pixel width gives 2.4, rounded to 2, so 320 units become 640 pixels. At 400 pixels or
// less the factor rounds to 0, and so does the result.
int BannerSizer::GetWidthInScreen(int size) {
  return size * Nearest(static_cast<double>(Device::Instance().ScreenWidth()) / 800.0);
}

int BannerSizer::GetHeightInScreen(int size) {
  return size * Nearest(static_cast<double>(Device::Instance().ScreenHeight()) / 480.0);
}

int BannerSizer::bannerSizeToPixels(int size) { return size * Nearest(Device::Instance().Dpi() / 160.0); }

int BannerSizer::pixelsToBannerSize(int size) {
  // The factor is 0 at 80 dpi or less, hence the check before dividing. At 420 dpi it is 3, and
  // 100 pixels give 33, the remainder being dropped.
  const int scale = Nearest(Device::Instance().Dpi() / 160.0);
  return scale == 0 ? 0 : size / scale;
}

std::optional<Vec2> BannerSizer::PositionInScreen(BannerPosition position, int w, int h) {
  const int bw = GetWidthInScreen(320);
  const int bh = GetHeightInScreen(50);
  // On a 1920 × 1080 screen the banner is 640 × 100, so left is 320 - 960 = -640, right 640, top
  // 540 - 50 = 490 and bottom -490.
  const int left = bw / 2 - w / 2;
  const int right = w / 2 - bw / 2;
  const int top = h / 2 - bh / 2;
  const int bottom = bh / 2 - h / 2;

  int x = 0;
  int y = 0;
  switch (position) {
    case BannerPosition::ATAS_KIRI:
      x = left, y = top;
      break;
    case BannerPosition::ATAS_TENGAH:
      x = 0, y = top;
      break;
    case BannerPosition::ATAS_KANAN:
      x = right, y = top;
      break;
    case BannerPosition::BAWAH_KIRI:
      x = left, y = bottom;
      break;
    case BannerPosition::BAWAH_TENGAH:
      x = 0, y = bottom;
      break;
    case BannerPosition::BAWAH_KANAN:
      x = right, y = bottom;
      break;
    case BannerPosition::ATAS_FULL:
    case BannerPosition::BAWAH_FULL:
      return std::nullopt;
  }
  return Vec2{static_cast<float>(x), static_cast<float>(y)};
}

void BannerSizer::SetPosition() {
  Node& node = GetNode();
  if (node.ChildCount() == 0) return;
  const int w = Device::Instance().ScreenWidth();
  const int h = Device::Instance().ScreenHeight();
  // Both sizes are divisors below.
  if (w <= 0 || h <= 0) return;
  const auto pixels = PositionInScreen(position, w, h);
  if (!pixels) return;
  RectTransform::Of(node.Child(0)).localPosition = {pixels->x * kCanvasWidth / static_cast<float>(w),
                                                    pixels->y * kCanvasHeight / static_cast<float>(h)};
}

}  // namespace dp
