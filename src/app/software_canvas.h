#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "app/draw_list.h"
#include "app/sdl_handles.h"
#include "services/image/image.h"

namespace dp {

// The window's pixels as the program draws them itself when the window has
// SDL's software renderer. That renderer stretches a texture with its bilinear
// filter and blends it pixel by pixel at every copy, which put a frame of the
// animating board at 1920 × 1080 well past a frame period. Here the pixels of
// each texture are kept, stretched once to each size they are drawn at (by
// SDL's own stretch, so they look as SDL draws them) and premultiplied; a copy
// is then blended with its tint several pixels at a time, runs of opaque
// pixels stored as they are and transparent ones skipped. Turned copies are
// left to SDL.
//
// Main thread only.
class SoftwareCanvas {
 public:
  // Whether pixels of format can be drawn here: 32 bits, 8 bits a colour at
  // bits 0, 8 and 16.
  static bool CanDrawOn(const PixelFormat& format);

  // The pixels behind texture, kept until Forget.
  void Keep(const Texture* texture, const Image& image);
  void Keep(const Texture* texture, Surface& pixels);
  // Before texture is destroyed: another may be made at its address.
  void Forget(const Texture* texture);

  // Draws item, cut to clip, into target (a format CanDrawOn takes, locked
  // when it must be). False, with nothing drawn, when it cannot: a turned
  // copy, or a texture whose pixels are not kept.
  bool Draw(const DrawItem& item, const Rect& clip, Surface& target);
  // Whether drawing item leaves every pixel of rect opaque, whatever lay
  // there: what is under it there need not be drawn.
  bool Covers(const DrawItem& item, const Rect& rect, const PixelFormat& format) const;
  // rect of target in an opaque colour.
  static void Fill(Surface& target, const Rect& rect, ByteColor color);
  // Before a frame's drawing: once stretching pictures to new sizes has taken
  // copyBudgetNs (0: no limit), a picture wanted at a size not stretched yet
  // is drawn from its nearest size instead, and its place is listed as
  // provisional, to be drawn again with the next frame.
  void BeginFrame(std::int64_t copyBudgetNs);
  // The places drawn from a stand-in since the last call.
  std::vector<Rect> TakeProvisional();
  // Once a frame: stretched copies no frame asked for lately are dropped.
  void EndFrame();

  // The bytes of stretched copies kept now.
  std::size_t ScaledBytes() const { return scaledBytes_; }

 private:
  // A texture's pixels stretched to a size, premultiplied, in a target's order.
  struct Scaled {
    int width = 0;
    int height = 0;
    std::uint32_t format = 0;
    bool isOpaque = false;  // every pixel
    std::vector<std::uint32_t> pixels;
    std::uint64_t lastUsed = 0;
  };
  struct Source {
    SdlSurface pixels;  // ARGB8888, straight alpha
    std::vector<Scaled> sizes;
  };
  const Scaled* ScaledFor(Source& source, int width, int height, const PixelFormat& format);
  const Scaled* FindScaled(Source& source, int width, int height, std::uint32_t format);
  const Scaled* Nearest(Source& source, int width, int height, std::uint32_t format);
  void DropOldest();

  std::unordered_map<const Texture*, Source> sources_;
  std::size_t scaledBytes_ = 0;
  std::int64_t copyBudgetNs_ = 0;
  std::int64_t copyNs_ = 0;
  std::vector<Rect> provisional_;
  std::uint64_t frame_ = 0;
};

}  // namespace dp
