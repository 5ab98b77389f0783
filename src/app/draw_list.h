#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>

#include "services/image/image.h"

namespace dp {

class Node;

// The part of a inside b; an empty rectangle at a's corner when they do not meet.
inline SDL_Rect Intersect(const SDL_Rect& a, const SDL_Rect& b) {
  SDL_Rect result{};
  if (!SDL_IntersectRect(&a, &b, &result)) return {a.x, a.y, 0, 0};
  return result;
}

// One thing the window draws: a filled rectangle, a texture or a rendered text,
// already placed in output pixels. Items are compared frame to frame by what
// they show, never by where their textures live, so any node whose look changes
// (a tint, a position, a text, an image, shown or hidden) is found without the
// node saying so.
struct DrawItem {
  enum class Kind : std::uint8_t { Fill, Copy, Text };

  Kind kind = Kind::Fill;
  const Node* node = nullptr;  // identity only; never followed
  SDL_Texture* texture = nullptr;
  SDL_FRect destination{};
  SDL_Rect clip{};    // where the item may draw
  SDL_Rect bounds{};  // the pixels it may touch: its destination, turned, inside clip
  SDL_Color color{};
  double angle = 0;  // degrees clockwise about centre
  SDL_FPoint centre{};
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
  static std::vector<SDL_Rect> ChangedAreas(const DrawList& before, const DrawList& after);
  // areas (on an output of width × height) merged as ChangedAreas merges its own.
  static void MergeAreas(std::vector<SDL_Rect>& areas, int width, int height);
};

}  // namespace dp
