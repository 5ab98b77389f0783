// What the renderer adds to a node's own look: the caret of the focused text
// field and the scroll thumb of a list longer than its rectangle, at any
// scale of the window.
#include "app/node_renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/sdl_backend.h"
#include "app/sdl_handles.h"
#include "services/engine/engine.h"
#include "services/ui/rect_transform.h"
#include "services/ui/scroll_list.h"
#include "services/ui/text_input.h"
#include "services/ui/text_label.h"

namespace dp {
namespace {

// The renderer draws through SDL's software renderer into a surface in memory, so no window is
// needed. The surface is 3840 × 2160, as large as the largest window size the tests ask for.
class NodeRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(TTF_Init(), 0);
    surface_.reset(SDL_CreateRGBSurfaceWithFormat(0, 3840, 2160, 32, SDL_PIXELFORMAT_ARGB8888));
    ASSERT_TRUE(surface_);
    renderer_.reset(SDL_CreateSoftwareRenderer(surface_.get()));
    ASSERT_TRUE(renderer_);
    nodes_ = std::make_unique<NodeRenderer>(renderer_.get(), "");
  }
  void TearDown() override {
    // Released from user to used: the node renderer was built on the raw renderer pointer, and the
    // software renderer draws into the surface. Members are destroyed only after TearDown, so
    // without these resets they would outlive TTF_Quit.
    nodes_.reset();
    renderer_.reset();
    surface_.reset();
    TTF_Quit();
  }

  // A node of size at position (from the canvas's centre, y up).
  Node& Box(Node& parent, const char* name, Vec2 position, Vec2 size) {
    Node& node = parent.AddChild(name);
    RectTransform::Of(node).localPosition = position;
    RectTransform::Of(node).size = size;
    return node;
  }

  // Builds the draw list of the whole screen as a window of this size would get it, and splits it
  // by kind. Fills are returned; texts are left in texts_, which each call replaces, so read them
  // before the next call. The tests give their nodes no background, so a fill here can only be the
  // caret or the scroll thumb.
  std::vector<DrawItem> Fills(int width, int height) {
    const DrawList list = nodes_->Build({&engine_.Screen()}, CanvasView::Fit(width, height), width, height);
    std::vector<DrawItem> fills;
    for (const DrawItem& item : list.items) {
      if (item.kind == DrawItem::Kind::Fill) fills.push_back(item);
    }
    texts_.clear();
    for (const DrawItem& item : list.items) {
      if (item.kind == DrawItem::Kind::Text) texts_.push_back(item);
    }
    return fills;
  }

  Engine engine_{EngineOptions{.isHeadless = true}};
  SdlSurface surface_;
  SdlRenderer renderer_;
  std::unique_ptr<NodeRenderer> nodes_;
  std::vector<DrawItem> texts_;
};

TEST_F(NodeRendererTest, AFocusedFieldShowsItsCaretRightAfterItsText) {
  Node& field = Box(engine_.Screen(), "Field", {0, 0}, {800, 100});
  auto& input = field.Add<TextInput>();
  Node& text = Box(field, "Text", {0, 0}, {780, 100});
  auto& label = text.Add<TextLabel>();
  label.fontSize = 48;
  label.color = {1, 1, 1, 1};
  label.alignment = TextAlignment::Left;
  input.SetTextLabel(text);
  engine_.Step(0.02);

  struct Case {
    const char* what;
    std::string typed;
    bool isFocused;
    int width, height;
  };
  const Case cases[] = {
      {"not focused", "Kendang", false, 1920, 1080},     {"focused", "Kendang", true, 1920, 1080},
      {"focused at 2x", "Kendang", true, 3840, 2160},    {"focused, empty", "", true, 1920, 1080},
      {"focused, half size", "Kendang", true, 960, 540},
  };
  for (const Case& c : cases) {
    // The cases share one field, so each sets both its text and its focus instead of relying on
    // the case before. No engine step follows: the change must show in the very next draw list.
    input.SetText(c.typed);
    if (c.isFocused) {
      input.BeginEdit();
    } else {
      input.EndEdit();
    }
    const std::vector<DrawItem> fills = Fills(c.width, c.height);
    if (!c.isFocused) {
      EXPECT_TRUE(fills.empty()) << c.what;
      continue;
    }
    ASSERT_EQ(fills.size(), 1u) << c.what;
    const FRect caret = fills[0].destination;
    // The window sizes are all 16:9 like the canvas, so the width alone gives the scale and no
    // border shifts the picture. The text box is 780 wide about the centre, so its left edge is at
    // 960 - 390 = 570, which becomes 1140 at 2x and 285 at half size.
    const float scale = static_cast<float>(c.width) / 1920;
    const float boxLeft = (960 - 390) * scale;
    if (c.typed.empty()) {
      EXPECT_NEAR(caret.x, boxLeft, 3 * scale) << c.what << ": at the field's start";
    } else {
      ASSERT_EQ(texts_.size(), 1u) << c.what;
      const FRect shown = texts_[0].destination;
      EXPECT_GE(caret.x, shown.x + shown.w) << c.what << ": after the last letter";
      EXPECT_LE(caret.x, shown.x + shown.w + 4 * scale) << c.what;
      EXPECT_GT(caret.y + caret.h, shown.y) << c.what << ": on the text's line";
      EXPECT_LT(caret.y, shown.y + shown.h) << c.what;
    }
    EXPECT_NEAR(caret.w, 4 * scale, 2) << c.what << ": as wide at any scale";
    EXPECT_NEAR(caret.h, 56 * scale, 10 * scale) << c.what << ": a line high";
  }
}

// A kit's name from another program is often longer than its row: drawn on
// one line, smaller, rather than broken into two clipped lines; past the
// smallest size it is cut on that one line.
TEST_F(NodeRendererTest, AOneLineLabelThatShrinksToFitStaysOnOneLineInItsRectangle) {
  Node& box = Box(engine_.Screen(), "Name", {0, 0}, {560, 70});
  auto& label = box.Add<TextLabel>();
  label.fontSize = 48;
  label.color = {1, 1, 1, 1};
  label.alignment = TextAlignment::Left;
  label.shrinksToFit = true;
  engine_.Step(0.02);
  // Draws one text and returns the rectangle it got. The count is checked with EXPECT because
  // ASSERT cannot be used in a function that returns a value; the empty check then keeps a failure
  // from reading past the end of texts_.
  const auto drawn = [&](const std::string& text) {
    label.text = text;
    Fills(1920, 1080);
    EXPECT_EQ(texts_.size(), 1u) << text;
    return texts_.empty() ? FRect{} : texts_[0].destination;
  };
  const FRect shortName = drawn("Belvaro");
  const FRect longName = drawn("ColomboAcousticDrumkit");
  // Three times the long name, to get past what shrinking alone can fit. Its height must stay
  // between the smallest size and nine tenths of a normal line.
  const FRect tooLong = drawn("ColomboAcousticDrumkit ColomboAcousticDrumkit ColomboAcousticDrumkit");
  EXPECT_LE(longName.w, 561) << "the long name fits its row";
  EXPECT_GT(longName.w, 500) << "and is no smaller than it needs";
  EXPECT_LT(longName.h, shortName.h) << "drawn smaller";
  EXPECT_GE(longName.h, shortName.h * TextLabel::kMinShrink - 2);
  EXPECT_GE(tooLong.h, shortName.h * TextLabel::kMinShrink - 2) << "never below the smallest size";
  EXPECT_LT(tooLong.h, shortName.h * 0.9f) << "one line, not a block of lines";
}

TEST_F(NodeRendererTest, AListLongerThanItsRectangleShowsWhereItIs) {
  // A 400 × 300 list at the canvas's top left corner.
  Node& listNode = Box(engine_.Screen(), "List", {-760, 390}, {400, 300});
  auto& list = listNode.Add<ScrollList>();
  Node& content = Box(listNode, "Content", {0, 0}, {400, 0});
  list.SetContent(content);
  const auto fill = [&](int rows) {
    content.DestroyChildrenImmediate();
    for (int i = 0; i < rows; ++i) {
      Node& row = Box(content, "Row", {0, 0}, {400, 100});
      auto& rect = RectTransform::Of(row);
      rect.anchor = {0.5f, 1};
      // Anchored to the top of the content with y up, so rows go down by negative positions. Row 0
      // covers 10 to 110 below the top and row 1 covers 130 to 230; two rows make a content height
      // of 250, which fits in 300, and ten make 1210, which does not.
      rect.localPosition = {0, -60 - 120.0f * static_cast<float>(i)};
    }
    list.SetContentHeight(10 + 120.0f * static_cast<float>(rows));
  };

  fill(2);
  EXPECT_TRUE(Fills(1920, 1080).empty()) << "everything fits: no thumb";

  fill(10);
  list.ScrollToTop();
  std::vector<DrawItem> fills = Fills(1920, 1080);
  ASSERT_EQ(fills.size(), 1u);
  const FRect top = fills[0].destination;
  EXPECT_NEAR(top.x + top.w, 400 - 6, 1) << "at the list's right edge";
  EXPECT_NEAR(top.y, 0, 1) << "at the top";
  // Three tenths of the rows show: the thumb is about as long a share of the list.
  EXPECT_NEAR(top.h, 300 * 300 / (300 + list.MaxScroll()), 1);

  // Far more than the content's height, so the list has to stop at its end by itself.
  list.ScrollBy(100000);
  fills = Fills(3840, 2160);
  ASSERT_EQ(fills.size(), 1u);
  const FRect bottom = fills[0].destination;
  EXPECT_NEAR(bottom.y + bottom.h, 2 * 300, 2) << "at the bottom once scrolled to the end, at 2x";
  EXPECT_NEAR(bottom.h, 2 * top.h, 2);
}

}  // namespace
}  // namespace dp
