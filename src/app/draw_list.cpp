#include "app/draw_list.h"

#include <algorithm>
#include <unordered_map>

namespace dp {
namespace {

// Rectangles kept apart at most; beyond it the cheapest pairs are merged.
constexpr std::size_t kMaxAreas = 16;

bool SameRect(const SDL_Rect& a, const SDL_Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }
bool SameFRect(const SDL_FRect& a, const SDL_FRect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

std::int64_t Area(const SDL_Rect& rect) { return std::int64_t{rect.w} * rect.h; }

SDL_Rect Union(const SDL_Rect& a, const SDL_Rect& b) {
  SDL_Rect result;
  SDL_UnionRect(&a, &b, &result);
  return result;
}

// What merging two rectangles costs in pixels drawn that neither needed.
std::int64_t MergeCost(const SDL_Rect& a, const SDL_Rect& b) {
  SDL_Rect overlap;
  const std::int64_t shared = SDL_IntersectRect(&a, &b, &overlap) ? Area(overlap) : 0;
  return Area(Union(a, b)) - (Area(a) + Area(b) - shared);
}

void Merge(std::vector<SDL_Rect>& areas) {
  // Overlapping or touching rectangles become one: the pixels they share are
  // drawn once, and nothing is drawn twice.
  for (bool merged = true; merged;) {
    merged = false;
    for (std::size_t i = 0; i < areas.size() && !merged; ++i) {
      for (std::size_t j = i + 1; j < areas.size(); ++j) {
        if (MergeCost(areas[i], areas[j]) <= 0) {
          areas[i] = Union(areas[i], areas[j]);
          areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(j));
          merged = true;
          break;
        }
      }
    }
  }
  while (areas.size() > kMaxAreas) {
    std::size_t bestI = 0;
    std::size_t bestJ = 1;
    std::int64_t best = MergeCost(areas[0], areas[1]);
    for (std::size_t i = 0; i < areas.size(); ++i) {
      for (std::size_t j = i + 1; j < areas.size(); ++j) {
        const std::int64_t cost = MergeCost(areas[i], areas[j]);
        if (cost < best) {
          best = cost;
          bestI = i;
          bestJ = j;
        }
      }
    }
    areas[bestI] = Union(areas[bestI], areas[bestJ]);
    areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(bestJ));
  }
}

std::uint64_t KeyOf(const DrawItem& item) {
  // A node gives at most one picture and one text.
  return (reinterpret_cast<std::uintptr_t>(item.node) << 1) | (item.kind == DrawItem::Kind::Text ? 1 : 0);
}

}  // namespace

bool DrawItem::LooksLike(const DrawItem& other) const {
  return kind == other.kind && node == other.node && SameFRect(destination, other.destination) &&
         SameRect(clip, other.clip) && color.r == other.color.r && color.g == other.color.g &&
         color.b == other.color.b && color.a == other.color.a && angle == other.angle && centre.x == other.centre.x &&
         centre.y == other.centre.y && image.get() == other.image.get() &&
         (kind == Kind::Text || image || texture == other.texture) && textStyle == other.textStyle &&
         text == other.text;
}

std::vector<SDL_Rect> DrawList::ChangedAreas(const DrawList& before, const DrawList& after) {
  std::vector<SDL_Rect> areas;
  if (before.outputWidth != after.outputWidth || before.outputHeight != after.outputHeight) {
    areas.push_back({0, 0, after.outputWidth, after.outputHeight});
    return areas;
  }
  const auto add = [&areas](const SDL_Rect& rect) {
    if (rect.w > 0 && rect.h > 0) areas.push_back(rect);
  };
  std::unordered_map<std::uint64_t, std::size_t> old;
  old.reserve(before.items.size());
  for (std::size_t i = 0; i < before.items.size(); ++i) old.emplace(KeyOf(before.items[i]), i);
  std::vector<bool> isMatched(before.items.size(), false);
  std::size_t lastMatched = 0;
  bool hasMatched = false;
  for (const DrawItem& item : after.items) {
    auto found = old.find(KeyOf(item));
    if (found == old.end() || isMatched[found->second]) {
      add(item.bounds);
      continue;
    }
    const std::size_t index = found->second;
    isMatched[index] = true;
    const DrawItem& was = before.items[index];
    // An item now drawn before one it used to follow changed places with it.
    const bool isReordered = hasMatched && index < lastMatched;
    if (isReordered || !item.LooksLike(was)) {
      add(was.bounds);
      add(item.bounds);
    }
    if (!isReordered) {
      lastMatched = index;
      hasMatched = true;
    }
  }
  for (std::size_t i = 0; i < before.items.size(); ++i) {
    if (!isMatched[i]) add(before.items[i].bounds);
  }
  Merge(areas);
  return areas;
}

}  // namespace dp
