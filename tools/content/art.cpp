/*
 * Paints each image pixel by pixel on a float canvas, then turns it into bytes as the last step.
 * Shapes come from signed distances: the distance to a rounded box gives edge coverage, rim and
 * glow, and layers are blended in order from back to front. Text goes on last through a single
 * shared drawer, which holds the font library and its open fonts behind a lock. That drawer starts
 * itself on first use and is released by ShutdownText, so the release belongs after the last image
 * with text.
 */
#include "content/art.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>

namespace dp::content {
namespace {

constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

struct Color {
  float r, g, b;
};

// Hue is in degrees and may be as low as -360; saturation and value run from 0 to 1. The hue picks
// one of six 60-degree sectors, c is the strongest channel before the offset m is added, and x is
// the channel in between. Hue 200, saturation 0.35, value 0.95 falls in sector 3 and gives about
// (0.62, 0.84, 0.95).
Color Hsv(double hue, double saturation, double value) {
  hue = std::fmod(hue + 360.0, 360.0) / 60.0;
  double c = value * saturation;
  double x = c * (1 - std::abs(std::fmod(hue, 2.0) - 1));
  double m = value - c;
  std::array<double, 3> rgb{};
  switch (static_cast<int>(hue)) {
    case 0:
      rgb = {c, x, 0};
      break;
    case 1:
      rgb = {x, c, 0};
      break;
    case 2:
      rgb = {0, c, x};
      break;
    case 3:
      rgb = {0, x, c};
      break;
    case 4:
      rgb = {x, 0, c};
      break;
    default:
      rgb = {c, 0, x};
      break;
  }
  return {static_cast<float>(rgb[0] + m), static_cast<float>(rgb[1] + m), static_cast<float>(rgb[2] + m)};
}

Color Lerp(Color a, Color b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// Eases from 0 at edge0 to 1 at edge1. The edges may be given in falling order, which reverses the
// ramp, but they must differ because their difference is the divisor.
float Smooth(float edge0, float edge1, float x) {
  float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// A straight-alpha float canvas, converted to bytes at the end.
struct Canvas {
  int width, height;
  std::vector<float> rgba;
  Canvas(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 0.0f) {}

  // Paints color with coverage alpha over what is there ("over" compositing).
  void Blend(int x, int y, Color c, float alpha) {
    // Points off the canvas are dropped here, so callers may draw text and shadows past the border
    // without clipping.
    if (x < 0 || y < 0 || x >= width || y >= height || alpha <= 0) return;
    float* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    float outAlpha = alpha + p[3] * (1 - alpha);
    if (outAlpha <= 0) return;
    // Colours are stored unmultiplied, so each is weighted by its alpha and divided by the total.
    // White at 0.5 over black at 0.5 gives alpha 0.75 and a grey of 0.5 / 0.75 = 0.67.
    p[0] = (c.r * alpha + p[0] * p[3] * (1 - alpha)) / outAlpha;
    p[1] = (c.g * alpha + p[1] * p[3] * (1 - alpha)) / outAlpha;
    p[2] = (c.b * alpha + p[2] * p[3] * (1 - alpha)) / outAlpha;
    p[3] = outAlpha;
  }

  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> out(rgba.size());
    for (size_t i = 0; i < rgba.size(); ++i)
      out[i] = static_cast<uint8_t>(std::lround(std::clamp(rgba[i], 0.0f, 1.0f) * 255));
    return out;
  }
};

// Signed distance from (x, y) to a rounded rectangle centred at (cx, cy).
float RoundedBox(float x, float y, float cx, float cy, float halfW, float halfH, float radius) {
  // The result is negative inside, zero on the edge and positive outside, in pixels. Adding the
  // radius shrinks the box to a core, and the final subtraction grows it back with round corners.
  // With half sizes of 10 and radius 2, a point 13 to the right of the centre gives qx = 5 and a
  // distance of 3.
  float qx = std::abs(x - cx) - halfW + radius;
  float qy = std::abs(y - cy) - halfH + radius;
  float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
  return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

struct TtfFontCloser {
  void operator()(TTF_Font* font) const { TTF_CloseFont(font); }
};
struct SurfaceCloser {
  void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};

// SDL_ttf and FreeType are not thread-safe: one lock guards every use.
class TextDrawer {
 public:
  // A single instance means a single mutex, which is what makes the lock cover each use of the
  // library.
  static TextDrawer& Instance() {
    static TextDrawer drawer;
    return drawer;
  }

  // Draws text centred at (cx, cy) with a soft shadow; fits it into maxWidth.
  void Draw(Canvas& canvas, const std::string& text, int pointSize, float cx, float cy, float maxWidth, Color color,
            float shadow) {
    std::lock_guard lock(mutex_);
    // The library is started on the first draw. If that fails the image simply stays without text,
    // and the next call tries again.
    if (!initialised_) {
      initialised_ = TTF_Init() == 0;
      if (!initialised_) return;
    }
    std::unique_ptr<SDL_Surface, SurfaceCloser> surface;
    // Renders at smaller and smaller sizes until the text fits: 96, 84, 73, 63 and so on. If even
    // the smallest size tried is too wide, that last rendering is still drawn, centred and wider
    // than maxWidth. A pointSize below 8 skips the loop and draws nothing.
    for (int size = pointSize; size >= 8; size = size * 7 / 8) {
      TTF_Font* font = FontOfSize(size);
      if (!font) return;
      // Rendered in white because only the alpha of the surface is used; the wanted colour is
      // applied while blending.
      surface.reset(TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255}));
      if (!surface || surface->w <= maxWidth) break;
    }
    if (!surface) return;
    int left = static_cast<int>(cx - surface->w / 2.0f);
    int top = static_cast<int>(cy - surface->h / 2.0f);
    auto alphaAt = [&](int x, int y) {
      // Rows are stepped by pitch, not by width times four, because a surface may pad its rows.
      auto* row = static_cast<const uint8_t*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch;
      uint32_t pixel = reinterpret_cast<const uint32_t*>(row)[x];
      return static_cast<float>((pixel & surface->format->Amask) >> surface->format->Ashift) / 255.0f;
    };
    // The shadow's shift follows the requested size, not the fitted one: 96 points shift it by 4
    // pixels, and small text by at least 2.
    int offset = std::max(2, pointSize / 20);
    // The whole shadow is laid down before any letter; in a single pass the shadow of one pixel
    // would darken letter pixels already drawn.
    for (int y = 0; y < surface->h; ++y)
      for (int x = 0; x < surface->w; ++x)
        canvas.Blend(left + x + offset, top + y + offset, {0, 0, 0}, alphaAt(x, y) * shadow);
    for (int y = 0; y < surface->h; ++y)
      for (int x = 0; x < surface->w; ++x) canvas.Blend(left + x, top + y, color, alphaAt(x, y));
  }

  void Shutdown() {
    std::lock_guard lock(mutex_);
    // Fonts must be closed while the library is still running, so the map is emptied before
    // TTF_Quit. Clearing the flag lets a later Draw start the library again.
    fonts_.clear();
    if (initialised_) TTF_Quit();
    initialised_ = false;
  }

 private:
  // Call with mutex_ held. Each size is opened once and kept until Shutdown; the map owns the
  // font, so the returned pointer must not be closed. A failed open leaves a null entry, which is
  // tried again at the next request.
  TTF_Font* FontOfSize(int size) {
    auto& font = fonts_[size];
    if (!font) font.reset(TTF_OpenFont(kFontPath, size));
    return font.get();
  }

  std::mutex mutex_;
  bool initialised_ = false;
  std::map<int, std::unique_ptr<TTF_Font, TtfFontCloser>> fonts_;
};

// A lit tile: gradient body, bright rim, a highlight on top and a glow around it.
void DrawTile(Canvas& canvas, double hue, float inset, float radiusShare, float glow) {
  float size = static_cast<float>(canvas.width);
  float half = size / 2 - inset;
  float radius = size * radiusShare;
  Color top = Hsv(hue, 0.55, 1.0), bottom = Hsv(hue, 0.95, 0.55), rim = Hsv(hue, 0.25, 1.0), halo = Hsv(hue, 0.8, 1.0);
  for (int y = 0; y < canvas.height; ++y) {
    for (int x = 0; x < canvas.width; ++x) {
      // Distances are measured from the pixel's centre, which keeps the shape symmetrical on the
      // canvas.
      float px = x + 0.5f, py = y + 0.5f;
      float d = RoundedBox(px, py, size / 2, size / 2, half, half, radius);
      if (d > 0) {
        // The glow fades exponentially with distance. For a skin the inset is 20.5 pixels, so the
        // glow drops from 0.75 to about 0.28 at 9.2 pixels out. The last factor eases it in over
        // the half pixel next to the edge.
        canvas.Blend(x, y, halo, glow * std::exp(-d / (inset * 0.45f)) * (1 - Smooth(-0.5f, 0.5f, -d)));
        continue;
      }
      // Runs from 0 at the tile's top edge to 1 at its bottom edge and picks the gradient colour.
      float v = (py - (size / 2 - half)) / (2 * half);
      Color body = Lerp(top, bottom, std::clamp(v, 0.0f, 1.0f));
      // The rim catches the light; the centre glows a little as a lit pad does.
      float rimShare = 1 - Smooth(0, size * 0.045f, -d);
      // The rim is strongest at the edge and gone 4.5% of the size further in, about 11.5 pixels
      // on a 256-pixel skin.
      body = Lerp(body, rim, rimShare * 0.7f);
      float centre = std::exp(-std::pow(std::hypot(px - size / 2, py - size * 0.55f) / (half * 0.8f), 2.0f));
      body = Lerp(body, Hsv(hue, 0.3, 1.0), centre * 0.35f);
      canvas.Blend(x, y, body, Smooth(-0.5f, 0.5f, -d));
      // Glossy highlight over the upper third.
      float hx = (px - size / 2) / (half * 0.85f), hy = (py - (size / 2 - half * 0.55f)) / (half * 0.35f);
      // Falls from 1 at the middle of an ellipse to 0 on its outline. Pixels outside the tile
      // never get here, so the highlight cannot spill into the glow.
      float gloss = 1 - (hx * hx + hy * hy);
      if (gloss > 0) canvas.Blend(x, y, {1, 1, 1}, 0.28f * Smooth(0, 0.4f, gloss));
    }
  }
}

}  // namespace

// An index outside 0 to 7 takes the nearest end of the table instead of reading past it.
double SkinHue(int index) {
  constexpr std::array<double, 8> kHues = {0, 28, 52, 120, 185, 220, 272, 322};
  return kHues[static_cast<size_t>(std::clamp(index, 0, 7))];
}

std::vector<uint8_t> SkinImage(int index) {
  Canvas canvas(kSkinSize, kSkinSize);
  DrawTile(canvas, SkinHue(index), kSkinSize * 0.08f, 0.14f, 0.75f);
  return canvas.Bytes();
}

// The light a touched pad gives off: the tile's shape in white with its glow,
// laid over any skin.
std::vector<uint8_t> FlashImage() {
  Canvas canvas(kSkinSize, kSkinSize);
  const float size = static_cast<float>(kSkinSize);
  const float inset = size * 0.08f;
  const float half = size / 2 - inset;
  const float radius = size * 0.14f;
  for (int y = 0; y < canvas.height; ++y) {
    for (int x = 0; x < canvas.width; ++x) {
      float d = RoundedBox(x + 0.5f, y + 0.5f, size / 2, size / 2, half, half, radius);
      // The whole tile is opaque white, and outside it the light starts at 0.9 and fades at the
      // same rate as a skin's glow. Inset and radius use the same shares as SkinImage, so both
      // outlines coincide; change them together.
      float alpha = d > 0 ? 0.9f * std::exp(-d / (inset * 0.45f)) : 1.0f;
      canvas.Blend(x, y, {1, 1, 1}, alpha);
    }
  }
  return canvas.Bytes();
}

std::vector<uint8_t> NumberImage(int number) {
  Canvas canvas(kNumberSize, kNumberSize);
  TextDrawer::Instance().Draw(canvas, std::to_string(number), 72, kNumberSize / 2.0f, kNumberSize / 2.0f,
                              kNumberSize * 0.9f, {1, 1, 1}, 0.6f);
  return canvas.Bytes();
}

std::vector<uint8_t> KitIcon(double hue, const std::string& text) {
  Canvas canvas(kIconSize, kIconSize);
  float c = kIconSize / 2.0f;
  Color inner = Hsv(hue, 0.5, 1.0), outer = Hsv(hue, 0.9, 0.45), ring = Hsv(hue, 0.2, 1.0);
  for (int y = 0; y < kIconSize; ++y) {
    for (int x = 0; x < kIconSize; ++x) {
      // Distance from the centre as a share of the disc's radius, 120.3 pixels of the 128
      // available, so 1 is the disc's edge.
      float r = std::hypot(x + 0.5f - c, y + 0.5f - c) / (c * 0.94f);
      if (r > 1.02f) continue;
      Color body = Lerp(inner, outer, std::clamp(r, 0.0f, 1.0f));
      // Two rings suggest a drum head seen from above.
      float rings = std::max(1 - std::abs(r - 0.92f) / 0.03f, 1 - std::abs(r - 0.62f) / 0.015f);
      // Each ring counts 1 on its centre line and falls below zero away from it, hence the clamp
      // before mixing.
      body = Lerp(body, ring, std::clamp(rings, 0.0f, 1.0f) * 0.8f);
      // The falling edges make coverage full up to 0.99 and zero from 1.02, with one half at
      // 1.005.
      canvas.Blend(x, y, body, Smooth(1.02f, 0.99f, r));
    }
  }
  TextDrawer::Instance().Draw(canvas, text, 96, c, c, kIconSize * 0.6f, {1, 1, 1}, 0.5f);
  return canvas.Bytes();
}

std::vector<uint8_t> PackIcon(double hue, const std::string& text) {
  Canvas canvas(kIconSize, kIconSize);
  DrawTile(canvas, hue, kIconSize * 0.05f, 0.2f, 0.5f);
  TextDrawer::Instance().Draw(canvas, text, 92, kIconSize / 2.0f, kIconSize / 2.0f, kIconSize * 0.8f, {1, 1, 1}, 0.55f);
  return canvas.Bytes();
}

std::vector<uint8_t> AdImage(int width, int height, const std::string& title, const std::string& caption) {
  Canvas canvas(width, height);
  Color top = Hsv(200, 0.35, 0.95), bottom = Hsv(230, 0.6, 0.55), border = {1, 1, 1};
  for (int y = 0; y < height; ++y) {
    Color row = Lerp(top, bottom, static_cast<float>(y) / height);
    for (int x = 0; x < width; ++x) {
      bool edge = x < 3 || y < 3 || x >= width - 3 || y >= height - 3;
      canvas.Blend(x, y, edge ? border : row, 1.0f);
    }
  }
  // Text is sized by the shorter side so that it suits both wide and tall formats: 300 by 250 asks
  // for a 75-point title and a 35-point caption.
  float minSide = static_cast<float>(std::min(width, height));
  TextDrawer::Instance().Draw(canvas, title, static_cast<int>(minSide * 0.3f), width / 2.0f, height * 0.42f,
                              width * 0.9f, {1, 1, 1}, 0.5f);
  TextDrawer::Instance().Draw(canvas, caption, static_cast<int>(minSide * 0.14f), width / 2.0f, height * 0.78f,
                              width * 0.92f, {1, 1, 1}, 0.4f);
  return canvas.Bytes();
}

std::vector<uint8_t> AppIcon(int size) {
  Canvas canvas(size, size);
  const float s = static_cast<float>(size);
  const float half = s * 0.46f;
  Color top = Hsv(235, 0.45, 0.28), bottom = Hsv(240, 0.5, 0.12);
  // A dark board with a three-by-three grid of pads, one of them struck.
  constexpr std::array<double, 9> kHues = {52, 120, 185, 0, 28, 272, 220, 322, 120};
  const float cell = 2 * half / 3.2f;
  // Three cells and four equal gaps fill the board exactly. At 256 pixels the board is 235.5 wide,
  // a cell 73.6 and a gap 3.7.
  const float gap = (2 * half - 3 * cell) / 4;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const float px = x + 0.5f, py = y + 0.5f;
      const float board = RoundedBox(px, py, s / 2, s / 2, half, half, s * 0.12f);
      // Pixels beyond the board are left transparent, which also stops the struck pad's glow at
      // the board's edge.
      if (board > 1) continue;
      canvas.Blend(x, y, Lerp(top, bottom, py / s), Smooth(-0.5f, 0.5f, -board));
      for (int i = 0; i < 9; ++i) {
        const float cx = s / 2 - half + gap + (cell + gap) * static_cast<float>(i % 3) + cell / 2;
        const float cy = s / 2 - half + gap + (cell + gap) * static_cast<float>(i / 3) + cell / 2;
        const float d = RoundedBox(px, py, cx, cy, cell / 2, cell / 2, cell * 0.2f);
        const bool isStruck = i == 4;
        const float glow = isStruck && d > 0 ? 0.8f * std::exp(-d / (cell * 0.12f)) : 0.0f;
        // Pads are painted in index order, so the glow of pad 4 lies over pads 0 to 3, while pads
        // 5 to 8 are painted over it.
        if (glow > 0) canvas.Blend(x, y, Hsv(kHues[i], 0.7, 1.0), glow * (1 - Smooth(-0.5f, 0.5f, -d)));
        // Comes after the glow, which reaches well outside the pad; the body itself has no
        // coverage this far out.
        if (d > 1) continue;
        const float v = (py - (cy - cell / 2)) / cell;
        Color body = Lerp(Hsv(kHues[i], 0.55, isStruck ? 1.0 : 0.85), Hsv(kHues[i], 0.95, isStruck ? 0.75 : 0.45),
                          std::clamp(v, 0.0f, 1.0f));
        canvas.Blend(x, y, body, Smooth(-0.5f, 0.5f, -d));
      }
    }
  }
  return canvas.Bytes();
}

void ShutdownText() { TextDrawer::Instance().Shutdown(); }

}  // namespace dp::content
