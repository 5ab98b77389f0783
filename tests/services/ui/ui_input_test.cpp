/*
 * Drives UiInput with pointer, wheel and key calls and checks what the elements under it make of
 * them. Elements are placed by canvas rectangle through the fixture; a press picks its target by
 * hit testing, and later moves and the release go by pointer id. Listeners collect clicks and
 * values in local variables, which are then compared with the expected sequence. The input calls
 * take effect at once here, as no test steps the engine.
 */
#include "services/ui/ui_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/ui/button.h"
#include "services/ui/image_view.h"
#include "services/ui/pointer_events.h"
#include "services/ui/scroll_list.h"
#include "services/ui/slider.h"
#include "services/ui/text_input.h"
#include "services/ui/text_label.h"
#include "services/ui/toggle.h"
#include "services/ui/ui_fixture.h"

namespace dp {
namespace {

class UiInputTest : public testing::UiFixture {};

TEST_F(UiInputTest, HitTestingPicksTheTopmostElementThatTakesThePointer) {
  Node& under = Element("under", {0, 0, 400, 400});
  under.Add<Button>();
  Node& over = Element("over", {100, 100, 100, 100});
  over.Add<Button>();
  // Child rectangles are given in canvas coordinates too; Element converts them to an offset from
  // the parent, here 50 right and 50 down.
  Node& overChild = Element(over, "overChild", {150, 150, 20, 20});
  overChild.Add<PointerEvents>();
  Node& disabled = Element("disabled", {0, 0, 50, 50});
  disabled.Add<Button>().SetInteractable(false);
  Node& hidden = Element("hidden", {300, 300, 50, 50});
  hidden.Add<Button>();
  hidden.SetActive(false);
  Node& decoration = Element("decoration", {100, 300, 50, 50});
  decoration.Add<ImageView>();
  Node& backdrop = Element("backdrop", {500, 0, 400, 400});
  backdrop.Add<ImageView>().blocksPointer = true;
  Node& dialogButton = Element(backdrop, "dialogButton", {600, 100, 100, 100});
  dialogButton.Add<Button>();
  // Covers 550 to 600 both ways, so the point {560, 60} lies on it as well as on the backdrop. As
  // the newest sibling it would lie on top, hence the move to index 0 on the next line.
  Element("boardPad", {550, 50, 50, 50}).Add<PointerEvents>();
  engine.Screen().FindChild("boardPad")->SetSiblingIndex(0);  // drawn first, under the backdrop

  struct Case {
    const char* name;
    Vec2 point;
    Node* expected;
  };
  // Where rectangles overlap, the topmost one that takes presses wins. At {10, 10} the disabled
  // button lies above under but is passed over, whereas the blocking backdrop ends the search
  // without being a button.
  const Case cases[] = {
      {"the later sibling lies on top", {120, 120}, &over},
      {"a child lies over its parent", {155, 155}, &overChild},
      {"a non-interactable element lets the press through", {10, 10}, &under},
      {"an inactive element is skipped", {310, 310}, &under},
      {"a plain image does not take presses", {110, 310}, &under},
      {"a blocking image takes the press", {560, 60}, &backdrop},
      {"over a blocking image", {610, 110}, &dialogButton},
      {"nothing there", {1000, 1000}, nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(input.HitTest(c.point), c.expected) << c.name;

  // The child's own active flag stays set; it drops out because its parent is inactive, which
  // leaves under at that point.
  over.SetActive(false);
  EXPECT_EQ(input.HitTest({155, 155}), &under) << "an inactive parent hides its children too";
}

TEST_F(UiInputTest, AClickNeedsThePressToEndOnTheSameElement) {
  Node& buttonNode = Element("button", {0, 0, 100, 100});
  auto& button = buttonNode.Add<Button>();
  int clicks = 0;
  button.onClick.AddListener([&] { ++clicks; });

  Tap({50, 50});
  EXPECT_EQ(clicks, 1);
  input.PointerDown(0, {50, 50});
  EXPECT_TRUE(button.IsPressed());
  EXPECT_EQ(button.TransitionTint(), button.pressedTint);
  // The release lands on no element, yet it must still reach the button that was pressed, or the
  // button would stay in its pressed state.
  input.PointerUp(0, {500, 500});
  EXPECT_FALSE(button.IsPressed());
  EXPECT_EQ(clicks, 1) << "released elsewhere";
  button.SetInteractable(false);
  Tap({50, 50});
  EXPECT_EQ(clicks, 1) << "not interactable";
  EXPECT_EQ(button.TransitionTint(), button.disabledTint);
}

TEST_F(UiInputTest, EachFingerPressesAndReleasesOnItsOwn) {
  std::vector<std::string> events;
  for (const char* name : {"a0", "a1"}) {
    // Comparing with a std::string compares the characters; two literals compared directly would
    // compare pointers. The pads cover x from 0 to 100 and from 200 to 300.
    Node& pad = Element(name, {name == std::string("a0") ? 0.0f : 200.0f, 0, 100, 100});
    auto& area = pad.Add<PointerEvents>();
    // The name is captured by value because the loop variable changes, while events is shared by
    // all the listeners.
    area.onPointerDown.AddListener([&events, name](const PointerEvent& e) {
      events.push_back(std::string(name) + " down " + std::to_string(e.pointerId));
    });
    area.onPointerUp.AddListener([&events, name](const PointerEvent& e) {
      events.push_back(std::string(name) + " up " + std::to_string(e.pointerId));
    });
  }
  input.PointerDown(1, {50, 50});
  input.PointerDown(2, {250, 50});
  // Pointer 1 is lifted far from both pads. The release belongs to the pad this pointer pressed,
  // and the press of pointer 2 must not be touched by it.
  input.PointerUp(1, {900, 900});
  input.PointerUp(2, {250, 50});
  EXPECT_EQ(events, (std::vector<std::string>{"a0 down 1", "a1 down 2", "a0 up 1", "a1 up 2"}));
}

TEST_F(UiInputTest, ADragOnARowScrollsItsListInsteadOfClickingTheRow) {
  Node& listNode = Element("list", {0, 0, 400, 300});
  auto& list = listNode.Add<ScrollList>();
  // The list is 300 high and its content 1000, so there are 700 units to scroll.
  Node& content = Element(listNode, "content", {0, 0, 400, 1000});
  list.SetContent(content);
  list.SetContentHeight(1000);
  Node& row = Element(content, "row", {0, 0, 400, 100});
  int clicks = 0;
  row.Add<Button>().onClick.AddListener([&] { ++clicks; });
  Node& farRow = Element(content, "farRow", {0, 500, 400, 100});
  farRow.Add<Button>();
  // Ends exactly at 1000. Without it the last row would end at 600 and the list would stop earlier
  // than the 700 expected below.
  Element(content, "lastRow", {0, 900, 400, 100});

  EXPECT_EQ(input.HitTest({10, 510}), nullptr) << "a row outside the viewport cannot be hit";
  input.PointerDown(0, {50, 50});
  // Moves a little first and then far, as a finger does. The 5 units of this step count in the
  // total: from 50 to -350 is 400.
  input.PointerMove(0, {50, 45});
  input.PointerMove(0, {50, -350});
  input.PointerUp(0, {50, -350});
  // The row had the press to begin with; once the drag scrolls the list, the release over it or
  // elsewhere must not click it.
  EXPECT_EQ(clicks, 0);
  EXPECT_FLOAT_EQ(list.ScrollPosition(), 400) << "the content follows the finger from where it pressed";
  EXPECT_FALSE(row.Get<Button>()->IsPressed());
  // Scrolled by 400, the row at 500 now spans 100 to 200 and can be hit.
  EXPECT_EQ(input.HitTest({10, 110}), &farRow);

  input.Wheel({10, 10}, 10000);
  EXPECT_FLOAT_EQ(list.ScrollPosition(), 700) << "clamped to content height minus viewport";
  list.ScrollToTop();
  // The normalized position runs from 1 at the top to 0 at the bottom.
  EXPECT_FLOAT_EQ(list.NormalizedPosition(), 1);
  // Content of 100 fits into the viewport of 300, so the range must be zero and not negative.
  list.SetContentHeight(100);
  EXPECT_FLOAT_EQ(list.ScrollPosition(), 0);
}

// A list stops with its last row at the bottom, as far from it as the first
// row is from the top, however generously its content height was reckoned.
TEST_F(UiInputTest, AListScrollsNoFurtherThanItsLastRow) {
  // The furthest position is the smaller of the content height and the last row's end plus the top
  // gap, less the viewport of 300, and at least 0. In the first case the height is 1860 but the
  // rows need 10 + 1080 + 100 + 10 = 1200, which gives 900. In the fourth the rows need 240, so
  // nothing scrolls although the height is 380.
  struct Case {
    const char* what;
    float contentHeight;
    int rows;
    float expectedMax;
  };
  // Rows of 100 every 120 from 10 below the top: the last ends at 10 + 120 (n - 1) + 100.
  const Case cases[] = {
      {"a step per row taller than the rows", 10 + 185.0f * 10, 10, 10 + 120 * 9 + 100 + 10 - 300},
      {"a content height that fits the rows", 10 + 120 * 9 + 100 + 10, 10, 10 + 120 * 9 + 100 + 10 - 300},
      {"a content height shorter than the rows", 800, 10, 800 - 300},
      {"rows that fit the viewport", 10 + 185.0f * 2, 2, 0},
      {"no rows", 1000, 0, 700},
  };
  for (const Case& c : cases) {
    Node& listNode = Element(c.what, {0, 0, 400, 300});
    auto& list = listNode.Add<ScrollList>();
    Node& content = Element(listNode, "content", {0, 0, 400, c.contentHeight});
    list.SetContent(content);
    for (int i = 0; i < c.rows; ++i) Element(content, "row", {0, 10 + 120.0f * static_cast<float>(i), 400, 100});
    // An inactive row must not count. If it did, the first case would scroll to 1560 and the
    // fourth to 80.
    Element(content, "hidden row", {0, 5000, 400, 100}).SetActive(false);
    list.SetContentHeight(c.contentHeight);
    // Far more than any of the lists can scroll, so the position read next is the limit itself.
    list.ScrollBy(100000);
    EXPECT_FLOAT_EQ(list.ScrollPosition(), c.expectedMax) << c.what;
    // A list that cannot scroll reports 1, the top, as there is no range to divide by.
    EXPECT_FLOAT_EQ(list.NormalizedPosition(), c.expectedMax > 0 ? 0.0f : 1.0f) << c.what;
    // All cases put their list in the same place, so a finished one is hidden before the next is
    // added.
    listNode.SetActive(false);
  }
}

TEST_F(UiInputTest, TogglesAndSlidersReportEveryChangeOfValueOnce) {
  Node& toggleNode = Element("toggle", {0, 0, 100, 100});
  auto& toggle = toggleNode.Add<Toggle>();
  Node& checkmark = Element(toggleNode, "Checkmark", {10, 10, 80, 80});
  toggle.SetCheckmark(checkmark);
  std::vector<bool> toggled;
  toggle.onValueChanged.AddListener([&](bool on) { toggled.push_back(on); });

  Node& sliderNode = Element("VolumeDrum", {200, 0, 400, 50});
  auto& slider = sliderNode.Add<Slider>();
  Node& fill = Element(sliderNode, "Fill", {200, 0, 400, 50});
  slider.SetFill(fill);
  std::vector<float> values;
  slider.onValueChanged.AddListener([&](float value) { values.push_back(value); });

  EXPECT_FALSE(checkmark.IsActiveSelf());
  Tap({50, 50});
  EXPECT_TRUE(toggle.IsOn());
  EXPECT_TRUE(checkmark.IsActiveSelf());
  // The toggle is already on, so this reports nothing. The silent change after it turns the toggle
  // off, and the second tap therefore reports true again, not false.
  toggle.SetIsOn(true);
  toggle.SetIsOnWithoutNotify(false);
  Tap({50, 50});
  EXPECT_EQ(toggled, (std::vector<bool>{true, true}));

  // The slider spans x from 200 to 600, so 300 gives (300 - 200) / 400 = 0.25.
  input.PointerDown(0, {300, 25});   // a quarter of the way
  input.PointerMove(0, {1000, 25});  // past the right end
  input.PointerUp(0, {1000, 25});
  slider.SetValue(1);   // no change
  slider.SetValue(-3);  // clamped to the minimum
  slider.SetValueWithoutNotify(0.5f);
  // Three reports from six calls: the release at the right end, the repeated 1 and the silent 0.5
  // add none.
  EXPECT_EQ(values, (std::vector<float>{0.25f, 1, 0}));
  // The fill follows the value even without a notification: half of 400 is 200.
  EXPECT_FLOAT_EQ(RectTransform::Of(fill).size.x, 200);

  slider.SetRange(0, 10);
  slider.SetWholeNumbers(true);
  // Whole numbers round 3.4 to 3 within the new range of 0 to 10.
  slider.SetValue(3.4f);
  EXPECT_FLOAT_EQ(slider.Value(), 3);
}

TEST_F(UiInputTest, ATextInputTakesTypingUntilItsLimitAndReportsTheEndOfTheEdit) {
  Node& field = Element("inputNewNameKit", {0, 0, 400, 80});
  auto& text = field.Add<TextInput>();
  Node& label = Element(field, "Text", {0, 0, 400, 80});
  label.Add<TextLabel>();
  Node& placeholder = Element(field, "Placeholder", {0, 0, 400, 80});
  text.SetTextLabel(label);
  text.SetPlaceholder(placeholder);
  text.SetCharacterLimit(5);
  std::vector<std::string> ended;
  text.onEndEdit.AddListener([&](const std::string& value) { ended.push_back(value); });
  // Gives the later tap something to press outside the field.
  Element("elsewhere", {0, 500, 100, 100}).Add<Button>();

  // No field has the focus yet, so typed text goes nowhere.
  input.TypeText("ignored");
  EXPECT_EQ(text.Text(), "");
  Tap({10, 10});
  EXPECT_EQ(input.FocusedInput(), &text);
  input.TypeText("Ké\n");
  // Three places are left after Ké, so d, a and n fit and the rest is dropped.
  input.TypeText("dang!");
  EXPECT_EQ(text.Text(), "Kédan") << "five characters, the é counting once, the newline dropped";
  EXPECT_EQ(label.Get<TextLabel>()->text, "Kédan");
  EXPECT_FALSE(placeholder.IsActiveSelf());
  // Four steps take Kédan down to K. One of them must remove the é whole, since cutting one of its
  // two UTF-8 bytes would leave broken text.
  input.Backspace();
  input.Backspace();
  input.Backspace();
  input.Backspace();
  EXPECT_EQ(text.Text(), "K");
  // Enter ends the edit and reports K. The next tap opens a second edit, which is emptied and
  // reported as an empty text when the press lands elsewhere.
  input.Enter();
  Tap({10, 10});
  input.Backspace();
  Tap({10, 510});  // a press elsewhere ends the edit too
  EXPECT_EQ(ended, (std::vector<std::string>{"K", ""}));
  // The placeholder shows again because the text is empty.
  EXPECT_TRUE(placeholder.IsActiveSelf());
  EXPECT_EQ(input.FocusedInput(), nullptr);
}

}  // namespace
}  // namespace dp
