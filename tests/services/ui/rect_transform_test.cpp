/*
 * Checks how nested RectTransforms turn into rectangles on a canvas of 1920 by 1080 units. Layout
 * values count y upwards from an anchor in the parent, while the resulting CanvasRect counts y
 * downwards from the top-left corner. Anchor and pivot are fractions of the parent's and the
 * element's own size, with {0, 1} as the top-left.
 */
#include "services/ui/rect_transform.h"

#include <gtest/gtest.h>

#include "services/engine/node.h"

namespace dp {
namespace {

TEST(RectTransform, PlacesThePivotAtThePositionFromTheAnchorInCanvasUnitsWithYUp) {
  struct Case {
    const char* name;
    RectTransform parent;
    RectTransform child;
    CanvasRect expected;  // y down from the top-left corner
  };
  auto rect = [](Vec2 position, Vec2 size, Vec2 pivot = {0.5f, 0.5f}, Vec2 anchor = {0.5f, 0.5f}, Vec2 scale = {1, 1}) {
    RectTransform r;
    r.localPosition = position;
    r.size = size;
    r.pivot = pivot;
    r.anchor = anchor;
    r.localScale = scale;
    return r;
  };
  const RectTransform fullScreen = rect({0, 0}, {1920, 1080});
  // In the centred case x is 960 - 50 = 910 and y is 540 - 25 = 515. With the parent scaled by 2,
  // the offset of 10 becomes 20 and the width 200, so x is 960 + 20 - 100 = 880.
  const Case cases[] = {
      {"centred", fullScreen, rect({0, 0}, {100, 50}), {910, 515, 100, 50}},
      {"positive y goes up", fullScreen, rect({0, 100}, {100, 50}), {910, 415, 100, 50}},
      {"top-left anchor and pivot", fullScreen, rect({10, -20}, {100, 50}, {0, 1}, {0, 1}), {10, 20, 100, 50}},
      {"list row below the top edge",
       fullScreen,
       rect({0, -84}, {300, 150}, {0.5f, 1}, {0.5f, 1}),
       {810, 84, 300, 150}},
      {"own scale grows the element about its pivot",
       fullScreen,
       rect({0, 0}, {100, 50}, {0, 0}, {0.5f, 0.5f}, {2, 2}),
       {960, 440, 200, 100}},
      {"parent scale scales the child's offset and size",
       rect({0, 0}, {1920, 1080}, {0.5f, 0.5f}, {0.5f, 0.5f}, {2, 2}),
       rect({10, 0}, {100, 50}),
       {880, 490, 200, 100}},
      {"a mirrored element keeps its area",
       fullScreen,
       rect({0, 0}, {100, 50}, {0.5f, 0.5f}, {0.5f, 0.5f}, {-1, 1}),
       {910, 515, 100, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The root has no layout of its own and therefore spans the full canvas.
    Node root("root");
    Node& parent = root.AddChild("parent");
    parent.Add<RectTransform>(c.parent);
    Node& child = parent.AddChild("child");
    child.Add<RectTransform>(c.child);
    EXPECT_EQ(RectTransform::CanvasRectOf(child), c.expected);
  }
}

TEST(RectTransform, ANodeWithoutLayoutCoversItsParent) {
  Node root("root");
  EXPECT_EQ(RectTransform::CanvasRectOf(root), (CanvasRect{0, 0, 1920, 1080}));
  Node& panel = root.AddChild("panel");
  // Of adds the missing RectTransform here; holder below gets none and takes over the panel's
  // rectangle.
  RectTransform::Of(panel).size = {400, 200};
  Node& holder = panel.AddChild("holder");
  EXPECT_EQ(RectTransform::CanvasRectOf(holder), RectTransform::CanvasRectOf(panel));
  EXPECT_EQ(&RectTransform::Of(panel), panel.Get<RectTransform>()) << "Of adds at most one";
}

}  // namespace
}  // namespace dp
