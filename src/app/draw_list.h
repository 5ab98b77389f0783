#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/sdl_handles.h"
#include "services/image/image.h"

namespace dp {

class Node;

// Output pixels: a rectangle, a rectangle and a point in fractions of a pixel,
// a colour in bytes; the fields of SDL's own (sdl_backend.h converts).
struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};
struct FRect {
  float x = 0, y = 0, w = 0, h = 0;
};
struct FPoint {
  float x = 0, y = 0;
};
struct ByteColor {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
};

// The part of a inside b; an empty rectangle at a's corner when they do not meet.
inline Rect Intersect(const Rect& a, const Rect& b) {
  const int left = std::max(a.x, b.x), top = std::max(a.y, b.y);
  const int right = std::min(a.x + a.w, b.x + b.w), bottom = std::min(a.y + a.h, b.y + b.h);
  if (a.w <= 0 || a.h <= 0 || b.w <= 0 || b.h <= 0 || right <= left || bottom <= top) return {a.x, a.y, 0, 0};
  return {left, top, right - left, bottom - top};
}
// Whether a and b share a pixel.
inline bool HasIntersection(const Rect& a, const Rect& b) { return Intersect(a, b).w > 0; }

// One thing the window draws: a filled rectangle, a texture or a rendered text,
// already placed in output pixels. Items are compared frame to frame by what
// they show, never by where their textures live, so any node whose look changes
// (a tint, a position, a text, an image, shown or hidden) is found without the
// node saying so.
struct DrawItem {
  enum class Kind : std::uint8_t { Fill, Copy, Text };

  Kind kind = Kind::Fill;
  const Node* node = nullptr;  // identity only; never followed
  Texture* texture = nullptr;
  FRect destination{};
  Rect clip{};    // where the item may draw
  Rect bounds{};  // the pixels it may touch: its destination, turned, inside clip
  ByteColor color{};
  double angle = 0;  // degrees clockwise about centre
  FPoint centre{};
  // What the texture shows: the image (held, so its address cannot be reused
  // while a frame compares it), a resource's texture (never dropped), a text.
  std::shared_ptr<const Image> image;
  std::string text;
  std::uint64_t textStyle = 0;  // weight, alignment, size and wrap width of a text

  bool LooksLike(const DrawItem& other) const;
};

// Everything one frame shows, in drawing order.
struct DrawList {
  std::vector<DrawItem> items;
  int outputWidth = 0;
  int outputHeight = 0;

  // The output areas where after differs from before: every item that
  // appeared, went, changed or moved in front of another, at its old and new
  // place, merged into a few rectangles. Empty when the frames look the same.
  static std::vector<Rect> ChangedAreas(const DrawList& before, const DrawList& after);
  // areas (on an output of width × height) merged as ChangedAreas merges its own.
  static void MergeAreas(std::vector<Rect>& areas, int width, int height);
};

}  // namespace dp
