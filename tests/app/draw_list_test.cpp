#include "app/draw_list.h"
#include "app/sdl_backend.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "services/engine/node.h"

namespace dp {
namespace {

DrawItem Fill(const Node& node, Rect bounds, ByteColor color = {200, 10, 10, 255}) {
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

bool Covers(const std::vector<Rect>& areas, const Rect& rect) {
  for (const Rect& area : areas) {
    const SDL_Rect a = ToSdl(area);
    const SDL_Rect r = ToSdl(rect);
    SDL_Rect both;
    if (SDL_IntersectRect(&a, &r, &both) && both.w == rect.w && both.h == rect.h) return true;
  }
  return false;
}

std::int64_t Pixels(const std::vector<Rect>& areas) {
  std::int64_t sum = 0;
  for (const Rect& area : areas) sum += std::int64_t{area.w} * area.h;
  return sum;
}

// What changed between two frames is redrawn, at its old place and its new
// one, and nothing else: a still frame draws nothing.
TEST(DrawList, ChangedAreasHoldWhatChangedAndNoMore) {
  Node background("Background");
  Node pad("Pad");
  Node light("Light");
  Node other("Other");
  const Rect full{0, 0, 1920, 1080};
  const Rect padRect{100, 100, 300, 200};
  const Rect otherRect{1200, 600, 300, 200};
  const DrawList before = List({Fill(background, full, {16, 17, 26, 255}), Fill(pad, padRect), Fill(other, otherRect)});

  EXPECT_TRUE(DrawList::ChangedAreas(before, before).empty());

  // A tint changes: that pad only.
  auto areas = DrawList::ChangedAreas(before, List({Fill(background, full, {16, 17, 26, 255}),
                                                    Fill(pad, padRect, {255, 255, 255, 255}), Fill(other, otherRect)}));
  EXPECT_TRUE(Covers(areas, padRect));
  EXPECT_EQ(Pixels(areas), std::int64_t{padRect.w} * padRect.h);

  // It moves: where it was and where it is.
  const Rect moved{700, 100, 300, 200};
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
  std::vector<Rect> places;
  for (int i = 0; i < 200; ++i) {
    const Rect at{100 + (i % 20) * 60, 200 + (i / 20) * 50, 40, 30};
    const Rect next{at.x + 7, at.y, at.w, at.h};
    was.push_back(Fill(*nodes[static_cast<std::size_t>(i)], at));
    now.push_back(Fill(*nodes[static_cast<std::size_t>(i)], next));
    places.push_back(at);
    places.push_back(next);
  }
  const auto areas = DrawList::ChangedAreas(List(was), List(now));
  EXPECT_LE(areas.size(), 16u);
  for (const Rect& place : places) EXPECT_TRUE(Covers(areas, place)) << place.x << "," << place.y;
  // The items' block is 1207 × 480 pixels; tiles round it out a little.
  EXPECT_LE(Pixels(areas), 1280 * 512);
  for (const Rect& area : areas) {
    EXPECT_GE(area.x, 0);
    EXPECT_LE(area.x + area.w, 1920);
  }
}

// Our rectangle cutting, which keeps SDL out of the headers, agrees with SDL's.
TEST(DrawList, RectangleCuttingAgreesWithSdl) {
  const Rect cases[][2] = {
      {{0, 0, 100, 50}, {20, 10, 30, 20}},     // inside
      {{0, 0, 100, 50}, {90, 40, 30, 20}},     // overlapping a corner
      {{0, 0, 100, 50}, {100, 0, 10, 10}},     // touching an edge
      {{0, 0, 100, 50}, {200, 200, 5, 5}},     // apart
      {{0, 0, 0, 50}, {0, 0, 10, 10}},         // empty
      {{-30, -20, 40, 30}, {-5, -5, 10, 10}},  // negative corners
      {{5, 5, 10, 10}, {5, 5, 10, 10}},        // the same
      {{5, 5, 10, -3}, {0, 0, 20, 20}},        // negative height
  };
  for (const auto& [a, b] : cases) {
    const SDL_Rect sa = ToSdl(a);
    const SDL_Rect sb = ToSdl(b);
    SDL_Rect expected{};
    const bool meets = SDL_IntersectRect(&sa, &sb, &expected) == SDL_TRUE;
    const Rect cut = Intersect(a, b);
    EXPECT_EQ(HasIntersection(a, b), SDL_HasIntersection(&sa, &sb) == SDL_TRUE) << a.x << "," << a.y << " " << b.x;
    if (meets) {
      EXPECT_EQ(cut, FromSdl(expected)) << a.x << "," << a.y << " " << b.x;
    } else {
      EXPECT_EQ(cut.w * cut.h, 0) << a.x << "," << a.y << " " << b.x;
    }
  }
}

}  // namespace
}  // namespace dp
