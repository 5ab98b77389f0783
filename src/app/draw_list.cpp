#include "app/draw_list.h"

#include <algorithm>
#include <unordered_map>

namespace dp {
namespace {

// Rectangles kept apart at most; beyond it the cheapest pairs are merged.
constexpr std::size_t kMaxAreas = 16;
// Beyond this many changed rectangles (a screen sliding moves every item)
// pairwise merging costs milliseconds; they are first gathered on a grid of
// tiles, which covers them in a few rectangles at once.
constexpr std::size_t kManyAreas = 32;
constexpr int kTile = 32;

bool SameRect(const Rect& a, const Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }
bool SameFRect(const FRect& a, const FRect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

std::int64_t Area(const Rect& rect) { return std::int64_t{rect.w} * rect.h; }

// The smallest rectangle holding both; an empty one holds nothing.
Rect Union(const Rect& a, const Rect& b) {
  if (a.w <= 0 || a.h <= 0) return b;
  if (b.w <= 0 || b.h <= 0) return a;
  const int left = std::min(a.x, b.x), top = std::min(a.y, b.y);
  const int right = std::max(a.x + a.w, b.x + b.w), bottom = std::max(a.y + a.h, b.y + b.h);
  return {left, top, right - left, bottom - top};
}

// What merging two rectangles costs in pixels drawn that neither needed.
std::int64_t MergeCost(const Rect& a, const Rect& b) {
  const std::int64_t shared = Area(Intersect(a, b));
  return Area(Union(a, b)) - (Area(a) + Area(b) - shared);
}

void Merge(std::vector<Rect>& areas) {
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

// Tiles every rectangle touches, as rectangles: runs of tiles along each row
// of tiles, a run joined with the same run of the row above.
std::vector<Rect> TileCover(const std::vector<Rect>& areas, int width, int height) {
  const int columns = (width + kTile - 1) / kTile;
  const int rows = (height + kTile - 1) / kTile;
  if (columns <= 0 || rows <= 0) return areas;
  std::vector<std::uint8_t> marked(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), 0);
  for (const Rect& area : areas) {
    const int left = std::clamp(area.x / kTile, 0, columns - 1);
    const int right = std::clamp((area.x + area.w - 1) / kTile, 0, columns - 1);
    const int top = std::clamp(area.y / kTile, 0, rows - 1);
    const int bottom = std::clamp((area.y + area.h - 1) / kTile, 0, rows - 1);
    if (area.x + area.w <= 0 || area.y + area.h <= 0 || area.x >= width || area.y >= height) continue;
    for (int row = top; row <= bottom; ++row)
      std::fill_n(marked.begin() + row * columns + left, right - left + 1, std::uint8_t{1});
  }
  std::vector<Rect> cover;
  std::vector<std::size_t> above;  // this row's runs in cover, for the next row
  for (int row = 0; row < rows; ++row) {
    std::vector<std::size_t> here;
    for (int column = 0; column < columns;) {
      if (marked[static_cast<std::size_t>(row * columns + column)] == 0) {
        ++column;
        continue;
      }
      const int start = column;
      while (column < columns && marked[static_cast<std::size_t>(row * columns + column)] != 0) ++column;
      const Rect run{start * kTile, row * kTile, std::min(column * kTile, width) - start * kTile,
                     std::min((row + 1) * kTile, height) - row * kTile};
      const auto same = std::find_if(above.begin(), above.end(), [&](std::size_t index) {
        return cover[index].x == run.x && cover[index].w == run.w && cover[index].y + cover[index].h == run.y;
      });
      if (same != above.end()) {
        cover[*same].h += run.h;
        here.push_back(*same);
      } else {
        here.push_back(cover.size());
        cover.push_back(run);
      }
    }
    above = std::move(here);
  }
  return cover;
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

std::vector<Rect> DrawList::ChangedAreas(const DrawList& before, const DrawList& after) {
  std::vector<Rect> areas;
  if (before.outputWidth != after.outputWidth || before.outputHeight != after.outputHeight) {
    areas.push_back({0, 0, after.outputWidth, after.outputHeight});
    return areas;
  }
  const auto add = [&areas](const Rect& rect) {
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
  MergeAreas(areas, after.outputWidth, after.outputHeight);
  return areas;
}

void DrawList::MergeAreas(std::vector<Rect>& areas, int width, int height) {
  if (areas.size() > kManyAreas) areas = TileCover(areas, width, height);
  Merge(areas);
}

}  // namespace dp
