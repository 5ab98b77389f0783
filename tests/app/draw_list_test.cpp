#include "app/draw_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "services/engine/node.h"

namespace dp {
namespace {

DrawItem Fill(const Node& node, SDL_Rect bounds, SDL_Color color = {200, 10, 10, 255}) {
  DrawItem item;
  item.kind = DrawItem::Kind::Fill;
  item.node = &node;
  item.destination = {static_cast<float>(bounds.x), static_cast<float>(bounds.y), static_cast<float>(bounds.w),
                      static_cast<float>(bounds.h)};
  item.clip = {0, 0, 1920, 1080};
  item.bounds = bounds;
  item.color = color;
  return item;
}

DrawList List(std::vector<DrawItem> items) {
  DrawList list;
  list.items = std::move(items);
  list.outputWidth = 1920;
  list.outputHeight = 1080;
  return list;
}

bool Covers(const std::vector<SDL_Rect>& areas, const SDL_Rect& rect) {
  for (const SDL_Rect& area : areas) {
    SDL_Rect both;
    if (SDL_IntersectRect(&area, &rect, &both) && both.w == rect.w && both.h == rect.h) return true;
  }
  return false;
}

std::int64_t Pixels(const std::vector<SDL_Rect>& areas) {
  std::int64_t sum = 0;
  for (const SDL_Rect& area : areas) sum += std::int64_t{area.w} * area.h;
  return sum;
}

// What changed between two frames is redrawn, at its old place and its new
// one, and nothing else: a still frame draws nothing.
TEST(DrawList, ChangedAreasHoldWhatChangedAndNoMore) {
  Node background("Background");
  Node pad("Pad");
  Node light("Light");
  Node other("Other");
  const SDL_Rect full{0, 0, 1920, 1080};
  const SDL_Rect padRect{100, 100, 300, 200};
  const SDL_Rect otherRect{1200, 600, 300, 200};
  const DrawList before = List({Fill(background, full, {16, 17, 26, 255}), Fill(pad, padRect), Fill(other, otherRect)});

  EXPECT_TRUE(DrawList::ChangedAreas(before, before).empty());

  // A tint changes: that pad only.
  auto areas = DrawList::ChangedAreas(before, List({Fill(background, full, {16, 17, 26, 255}),
                                                    Fill(pad, padRect, {255, 255, 255, 255}), Fill(other, otherRect)}));
  EXPECT_TRUE(Covers(areas, padRect));
  EXPECT_EQ(Pixels(areas), std::int64_t{padRect.w} * padRect.h);

  // It moves: where it was and where it is.
  const SDL_Rect moved{700, 100, 300, 200};
  areas = DrawList::ChangedAreas(
      before, List({Fill(background, full, {16, 17, 26, 255}), Fill(pad, moved), Fill(other, otherRect)}));
  EXPECT_TRUE(Covers(areas, padRect));
  EXPECT_TRUE(Covers(areas, moved));
  EXPECT_FALSE(Covers(areas, otherRect));

  // A node shown, a node hidden.
  areas = DrawList::ChangedAreas(
      before, List({Fill(background, full, {16, 17, 26, 255}), Fill(pad, padRect), Fill(light, {150, 150, 50, 50})}));
  EXPECT_TRUE(Covers(areas, otherRect));
  EXPECT_TRUE(Covers(areas, {150, 150, 50, 50}));
  EXPECT_FALSE(Covers(areas, padRect));

  // Drawn in another order: the two change places on top of each other.
  areas = DrawList::ChangedAreas(
      before, List({Fill(background, full, {16, 17, 26, 255}), Fill(other, otherRect), Fill(pad, padRect)}));
  EXPECT_FALSE(areas.empty());

  // A new output size draws everything.
  DrawList resized = before;
  resized.outputWidth = 1280;
  resized.outputHeight = 720;
  areas = DrawList::ChangedAreas(before, resized);
  ASSERT_EQ(areas.size(), 1u);
  EXPECT_EQ(Pixels(areas), 1280 * 720);
}

// A group of many small items sliding sideways: every old and new place is
// covered, in a few rectangles, with not much more drawn than changed.
TEST(DrawList, ManyMovedItemsAreCoveredByAFewRectangles) {
  std::vector<std::unique_ptr<Node>> nodes;
  for (int i = 0; i < 200; ++i) nodes.push_back(std::make_unique<Node>("item"));
  std::vector<DrawItem> was;
  std::vector<DrawItem> now;
  std::vector<SDL_Rect> places;
  for (int i = 0; i < 200; ++i) {
    const SDL_Rect at{100 + (i % 20) * 60, 200 + (i / 20) * 50, 40, 30};
    const SDL_Rect next{at.x + 7, at.y, at.w, at.h};
    was.push_back(Fill(*nodes[static_cast<std::size_t>(i)], at));
    now.push_back(Fill(*nodes[static_cast<std::size_t>(i)], next));
    places.push_back(at);
    places.push_back(next);
  }
  const auto areas = DrawList::ChangedAreas(List(was), List(now));
  EXPECT_LE(areas.size(), 16u);
  for (const SDL_Rect& place : places) EXPECT_TRUE(Covers(areas, place)) << place.x << "," << place.y;
  // The items' block is 1207 × 480 pixels; tiles round it out a little.
  EXPECT_LE(Pixels(areas), 1280 * 512);
  for (const SDL_Rect& area : areas) {
    EXPECT_GE(area.x, 0);
    EXPECT_LE(area.x + area.w, 1920);
  }
}

}  // namespace
}  // namespace dp
