/*
 * Covers three ways of working with a node tree: dumping it as JSON, finding nodes by name or
 * path, and cloning a template row. The dump describes each node with its own state and nests the
 * children in order, so the tests reach them by index. A clone takes over layout, looks and inner
 * references, but none of the listeners attached to the template.
 */
#include "services/ui/ui_tree.h"

#include <gtest/gtest.h>

#include "services/engine/engine.h"
#include "services/ui/button.h"
#include "services/ui/image_view.h"
#include "services/ui/rect_transform.h"
#include "services/ui/slider.h"
#include "services/ui/text_label.h"
#include "services/ui/toggle.h"
#include "services/ui/ui_fixture.h"

namespace dp {
namespace {

class UiTreeTest : public testing::UiFixture {};

TEST_F(UiTreeTest, TheDumpShowsWhatTheScreenShows) {
  Node& panel = Element("parentKitInfo", {100, 50, 400, 200});
  Element(panel, "lblKitName", {110, 60, 300, 40}).Add<TextLabel>().text = "Default Kit";
  Node& fb = Element(panel, "btnFb", {110, 120, 60, 60});
  fb.Add<ImageView>().color = {0, 0, 1, 1};
  fb.Add<Button>().SetInteractable(false);
  Element(panel, "VolumeDrum", {200, 200, 100, 20}).Add<Slider>().SetValue(0.5f);
  Element(panel, "CekUseNumber", {300, 200, 20, 20}).Add<Toggle>().SetIsOn(true);
  // Done last and on the parent only, so the children differ in the two flags: each is active in
  // itself but not in the hierarchy.
  panel.SetActive(false);

  const nlohmann::json dump = UiTree::Dump(engine.Screen());
  const nlohmann::json& info = dump["children"][0];
  EXPECT_EQ(info["path"], "parentKitInfo");
  EXPECT_EQ(info["active"], false);
  EXPECT_EQ(info["rect"], (nlohmann::json{{"x", 100}, {"y", 50}, {"width", 400}, {"height", 200}}));
  // The panel has no label, and its entry leaves the key out instead of holding an empty text.
  EXPECT_FALSE(info.contains("text"));
  const nlohmann::json& name = info["children"][0];
  EXPECT_EQ(name["path"], "parentKitInfo/lblKitName");
  EXPECT_EQ(name["text"], "Default Kit");
  EXPECT_EQ(name["active"], true);
  EXPECT_EQ(name["activeInHierarchy"], false);
  const nlohmann::json& button = info["children"][1];
  EXPECT_EQ(button["interactable"], false);
  // The tint comes from the image's colour, as red, green, blue and alpha.
  EXPECT_EQ(button["tint"], (nlohmann::json{0, 0, 1, 1}));
  EXPECT_EQ(info["children"][2]["value"], 0.5);
  EXPECT_EQ(info["children"][3]["isOn"], true);
}

TEST_F(UiTreeTest, ANameIsFoundOnlyWhenItIsUnique) {
  Node& board = Element("Board", {0, 0, 100, 100});
  Node& first = board.AddChild("pads_1").AddChild("a0");
  board.AddChild("pads_2").AddChild("a0");
  // The name lookup searches the whole tree below the screen, while FindByPath needs every step
  // from there down.
  EXPECT_EQ(*UiTree::FindUnique(engine.Screen(), "pads_1"), board.FindChild("pads_1"));
  EXPECT_EQ(UiTree::FindByPath(engine.Screen(), "Board/pads_1/a0"), &first);

  // A name found twice is an error that lists the full paths, so the caller can choose one;
  // picking the first would hide the clash.
  auto twice = UiTree::FindUnique(engine.Screen(), "a0");
  ASSERT_FALSE(twice);
  EXPECT_EQ(twice.error().message, "2 nodes are named \"a0\" under '': Board/pads_1/a0, Board/pads_2/a0");
  EXPECT_FALSE(UiTree::FindUnique(engine.Screen(), "b9"));
}

TEST_F(UiTreeTest, ACopiedTemplateKeepsTheLayoutAndLeavesTheWiring) {
  Node& content = Element("content", {0, 0, 400, 1000});
  Node& objItem = Element(content, "objItem", {0, 0, 400, 100});
  // A template stays hidden, so the copy below is switched on explicitly.
  objItem.SetActive(false);
  int templateClicks = 0;
  objItem.Add<Button>().onClick.AddListener([&] { ++templateClicks; });
  objItem.Add<ImageView>().color = {0.5f, 0.5f, 0.5f, 1};
  Element(objItem, "Title", {10, 10, 300, 50}).Add<TextLabel>().text = "template";
  Node& toggleNode = Element(objItem, "Lock", {350, 10, 40, 40});
  auto& lock = toggleNode.Add<Toggle>();
  // The toggle holds a reference to a node inside the template. In a clone it must point to the
  // clone's own Mark, or ticking a row would tick the template.
  lock.SetCheckmark(Element(toggleNode, "Mark", {350, 10, 40, 40}));

  Node& row = content.AddChild(objItem.Clone());
  row.SetName("UserRecord_1");
  row.SetActive(true);
  // Moves the row down by 98 units, since layout y points up; the dump of its rectangle on the
  // canvas then starts at y 98.
  RectTransform::Of(row).localPosition.y = -98;
  row.Find("Title")->Get<TextLabel>()->text = "Record 1";
  row.Find("Lock")->Get<Toggle>()->SetIsOn(true);

  EXPECT_EQ(row.Get<Button>()->onClick.ListenerCount(), 0u);
  EXPECT_EQ(row.Get<ImageView>()->color, (Color{0.5f, 0.5f, 0.5f, 1}));
  EXPECT_EQ(RectTransform::CanvasRectOf(row), (CanvasRect{0, 98, 400, 100}));
  // Text set on the copy must not reach the template.
  EXPECT_EQ(objItem.Find("Title")->Get<TextLabel>()->text, "template");
  EXPECT_TRUE(row.Find("Lock/Mark")->IsActiveSelf()) << "the copy's toggle drives its own checkmark";
  EXPECT_FALSE(objItem.Find("Lock/Mark")->IsActiveSelf());
  int rowClicks = 0;
  row.Get<Button>()->onClick.AddListener([&] { ++rowClicks; });
  // The row spans y 98 to 198, so this point hits it and lies below the template's area, which
  // ends at 100.
  Tap({10, 150});
  EXPECT_EQ(rowClicks, 1);
  EXPECT_EQ(templateClicks, 0);
}

}  // namespace
}  // namespace dp
