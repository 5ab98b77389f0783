/*
 * Covers automation scripts in two stages: the parser that turns text into steps, and the runner
 * that plays those steps on an engine. The parser tests compare the fields of the steps, or the
 * error text with its file name and line. The runner tests work on a small headless screen and
 * take turns between RunDue, which carries out the steps that are due, and an engine step of 0.02
 * s, which moves time on and delivers what those steps sent.
 */
#include "app/script_runner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/automation_script.h"
#include "services/device/scripted_share_sheet.h"
#include "services/engine/engine.h"
#include "services/ui/button.h"
#include "services/ui/pointer_events.h"
#include "services/ui/rect_transform.h"
#include "services/ui/scroll_list.h"
#include "services/ui/text_label.h"
#include "services/ui/toggle.h"

namespace dp {
namespace {

TEST(AutomationScript, RefusesBadLinesNamingTheLine) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"wait 1\njump Play\n", "run.txt:2: unknown step \"jump\""},
      {"# comment\n\nwait soon\n", "run.txt:3: \"wait\" wants a number"},
      {"wait -1\n", "run.txt:1: \"wait\" wants a number"},
      {"tap\n", "run.txt:1: \"tap\" wants a node"},
      {"expect Play active\n", "run.txt:1: \"expect\" wants a node, a property and a value"},
      {"expect Play colour red\n", "run.txt:1: \"expect\" knows no property \"colour\""},
      {"pick\n", "run.txt:1: \"pick\" wants a path"},
      {"send DrumManager\n", "run.txt:1: \"send\" wants an object and a method"},
      {"midi on 36\n", "run.txt:1: \"midi\" wants \"on NOTE VELOCITY\""},
      {"midi on 36 0\n", "run.txt:1: \"midi\" wants"},
      {"midi off 128\n", "run.txt:1: \"midi\" wants"},
      {"midi off 36 64\n", "run.txt:1: \"midi\" wants"},
      {"midi hit 36 64\n", "run.txt:1: \"midi\" wants"},
      {"drag List 0\n", "run.txt:1: \"drag\" wants a node and two distances"},
      {"drag List up -200\n", "run.txt:1: \"drag\" wants a node and two distances"},
      {"drag 0 -200\n", "run.txt:1: \"drag\" wants a node and two distances"},
      {"tap Pads/a0 0.5 1.5\n", "run.txt:1: \"tap\" wants a node and, if given, a point FX FY inside it"},
      {"down Pads/a0 -0.1 0.5\n", "run.txt:1: \"down\" wants a node and, if given, a point"},
      {"window 960\n", "run.txt:1: \"window\" wants a width and a height"},
      {"window 100 100\n", "run.txt:1: \"window\" wants a width and a height in points (320x180"},
      {"window wide 540\n", "run.txt:1: \"window\" wants a width and a height"},
      {"click 10\n", "run.txt:1: \"click\" wants a point X Y of the window"},
      {"click -1 10\n", "run.txt:1: \"click\" wants a point"},
      {"drop\n", "run.txt:1: \"drop\" wants a path and, if given, a node"},
      {"drop \"/tmp/my kit.zip\n", "run.txt:1: \"drop\" wants a path, in \"double quotes\""},
      {"drop \"\" Groups/Pads1/a0\n", "run.txt:1: \"drop\" wants a path and, if given, a node"},
  };
  for (const auto& [text, message] : cases) {
    auto script = AutomationScript::Parse(text, "run.txt");
    ASSERT_FALSE(script) << text;
    EXPECT_NE(script.error().message.find(message), std::string::npos) << script.error().message;
  }
}

TEST(AutomationScript, ReadsEveryStepWithItsArguments) {
  auto script = AutomationScript::Parse(
      "  wait 0.5\ntap Menu/btnPlay\n# skip\ntype hello world\npick cancel\npick /tmp/a b.zip\n"
      "expect lblTitle text Drum Kits\nkey F1\ndrag Packs/EDM Drum  12.5 -300\nmidi on 36 100\nmidi off 36\n"
      "window 1280 720\nclick 640.5 360\n",
      "s");
  ASSERT_TRUE(script) << script.error().message;
  // Thirteen lines give twelve steps: the comment makes no step but keeps its place in the line
  // count. From there on, a step's index is two less than its line number.
  ASSERT_EQ(script->steps.size(), 12u);
  EXPECT_EQ(script->steps[10].kind, ScriptStep::Kind::Window);
  // A window step keeps its width and height in dx and dy, and a click its point, the same fields
  // a drag uses for its distances.
  EXPECT_EQ(script->steps[10].dx, 1280);
  EXPECT_EQ(script->steps[10].dy, 720);
  EXPECT_EQ(script->steps[11].kind, ScriptStep::Kind::Click);
  EXPECT_EQ(script->steps[11].dx, 640.5f);
  EXPECT_EQ(script->steps[11].dy, 360);
  EXPECT_EQ(script->steps[8].kind, ScriptStep::Kind::Midi);
  EXPECT_EQ(script->steps[8].note, 36);
  EXPECT_EQ(script->steps[8].velocity, 100);
  EXPECT_EQ(script->steps[9].velocity, 0);
  EXPECT_EQ(script->steps[0].seconds, 0.5);
  EXPECT_EQ(script->steps[1].node, "Menu/btnPlay");
  EXPECT_EQ(script->steps[1].line, 2);
  // Typed text, a picked path and an expected value run to the end of the line, so blanks inside
  // them need no quotes.
  EXPECT_EQ(script->steps[2].text, "hello world");
  EXPECT_TRUE(script->steps[3].isCancel);
  EXPECT_EQ(script->steps[4].text, "/tmp/a b.zip");
  EXPECT_FALSE(script->steps[4].isCancel);
  EXPECT_EQ(script->steps[5].node, "lblTitle");
  EXPECT_EQ(script->steps[5].property, "text");
  EXPECT_EQ(script->steps[5].text, "Drum Kits");
  // The last two words of a drag are its distances and the words before them are the node, so a
  // name may hold blanks. The extra blank before 12.5 is not part of the name.
  EXPECT_EQ(script->steps[7].node, "Packs/EDM Drum");
  EXPECT_EQ(script->steps[7].dx, 12.5f);
  EXPECT_EQ(script->steps[7].dy, -300);
}

// Unlike pick, drop may have a node after its path, so an unquoted path ends at the first blank.
// Quotes keep the blanks in the path and are not part of it themselves. With no node given, the
// step's node is empty.
TEST(AutomationScript, DropTakesAPathQuotedWhenItHoldsBlanksAndAnOptionalNode) {
  const struct {
    const char* line;
    const char* path;
    const char* node;
  } cases[] = {
      {"drop /tmp/kick.wav Groups/Pads1/a0", "/tmp/kick.wav", "Groups/Pads1/a0"},
      {"drop /tmp/kit.sfz", "/tmp/kit.sfz", ""},
      {"drop \"/tmp/my kit.zip\"", "/tmp/my kit.zip", ""},
      {"drop \"/tmp/my kick.wav\"  Groups/Pads2/c4", "/tmp/my kick.wav", "Groups/Pads2/c4"},
  };
  for (const auto& c : cases) {
    auto script = AutomationScript::Parse(c.line, "s");
    ASSERT_TRUE(script) << c.line << ": " << script.error().message;
    ASSERT_EQ(script->steps.size(), 1u);
    EXPECT_EQ(script->steps[0].kind, ScriptStep::Kind::Drop);
    EXPECT_EQ(script->steps[0].text, c.path) << c.line;
    EXPECT_EQ(script->steps[0].node, c.node) << c.line;
  }
}

// The point is a share of the node's box, with 0.5 0.5, the middle, when none is given. It is read
// only if the last two words are both numbers, since node names may hold blanks and numbers too:
// "down Packs/EDM Drum 1 0" presses "Packs/EDM Drum" at 1, 0.
TEST(AutomationScript, TapAndDownTakeAPointInsideTheNode) {
  struct Case {
    const char* line;
    const char* node;
    float fx, fy;
  };
  const Case cases[] = {
      {"tap Groups/Pads1/a0", "Groups/Pads1/a0", 0.5f, 0.5f},
      {"tap Groups/Pads1/a0 0.05 0.5", "Groups/Pads1/a0", 0.05f, 0.5f},
      {"down Packs/EDM Drum 1 0", "Packs/EDM Drum", 1, 0},
      // One number is a part of the node's name, as is a word after the numbers.
      {"tap Row 7", "Row 7", 0.5f, 0.5f},
      {"tap Row 0.5 0.5 end", "Row 0.5 0.5 end", 0.5f, 0.5f},
      // Up lifts the finger wherever it is: its words are the node.
      {"up Row 0.5 0.5", "Row 0.5 0.5", 0.5f, 0.5f},
  };
  for (const Case& c : cases) {
    auto script = AutomationScript::Parse(std::string(c.line) + "\n", "s");
    ASSERT_TRUE(script) << c.line << ": " << script.error().message;
    ASSERT_EQ(script->steps.size(), 1u);
    EXPECT_EQ(script->steps[0].node, c.node) << c.line;
    EXPECT_EQ(script->steps[0].fx, c.fx) << c.line;
    EXPECT_EQ(script->steps[0].fy, c.fy) << c.line;
  }
}

// A screen with a button that counts clicks into a label, a toggle and two
// nodes of the same name.
class ScriptRunnerTest : public ::testing::Test {
 protected:
  ScriptRunnerTest() {
    Node& root = engine_.Screen();
    Node& button = root.AddChild("btnPlay");
    RectTransform::Of(button).size = {200, 100};
    Node& label = root.AddChild("lblCount");
    RectTransform::Of(label).localPosition = {0, 300};
    auto& text = label.Add<TextLabel>();
    text.text = "0";
    // The captured reference leads to the label component itself, not to a local of this
    // constructor, so the listener stays valid after it returns. The label must hold a number
    // whenever the button is clicked, as the text is the counter.
    button.Add<Button>().onClick.AddListener([&text] { text.text = std::to_string(std::stoi(text.text) + 1); });
    Node& toggle = root.AddChild("tglLoop");
    RectTransform::Of(toggle).localPosition = {600, 0};
    toggle.Add<Toggle>();
    // The same name under two parents: "A/Twin" finds one node, while "Twin" alone is ambiguous
    // and must fail.
    root.AddChild("A").AddChild("Twin");
    root.AddChild("B").AddChild("Twin");
    Node& hidden = root.AddChild("btnHidden");
    hidden.Add<Button>();
    hidden.SetActive(false);
    engine_.Step(0.02);
  }

  // Runs the script to its end or its first failure.
  Status Run(const std::string& text) {
    auto script = AutomationScript::Parse(text, "t.txt");
    if (!script) return Fail(script.error().message);
    // The empty host offers no keyboard and no share sheet, so steps that need one fail with a
    // message.
    ScriptRunner runner(std::move(*script), engine_, ui_, {});
    // At most 500 frames, or 10 s of engine time, so a script that never ends cannot hang the
    // test; keep the waits in a script below that in total. The engine also steps once after the
    // last steps have run, so what they sent is handled before Run returns.
    for (int frame = 0; frame < 500 && !runner.IsDone(); ++frame) {
      if (auto ran = runner.RunDue(); !ran) return ran;
      engine_.Step(0.02);
    }
    return {};
  }

  // Must be declared before ui_, which is built on it: members are made in this order and
  // destroyed in reverse.
  Engine engine_{EngineOptions{.isHeadless = true}};
  UiInput ui_{engine_};
};

TEST_F(ScriptRunnerTest, TapsClickLikeAFingerAndExpectsHold) {
  auto ran =
      Run("tap btnPlay\ntap btnPlay\nexpect lblCount text 2\nexpect tglLoop isOn false\n"
          "tap tglLoop\nexpect tglLoop isOn true\nexpect A/Twin active true\nwait 0.1\n");
  EXPECT_TRUE(ran) << ran.error().message;
}

TEST_F(ScriptRunnerTest, ATapOrDownLandsAtItsPointInTheNodesBox) {
  // Covers -700 to -300 across the canvas, clear of btnPlay in the middle, so that nothing else
  // takes the presses.
  Node& pad = engine_.Screen().AddChild("Pad");
  RectTransform::Of(pad).localPosition = {-500, 0};
  RectTransform::Of(pad).size = {400, 200};
  std::vector<Vec2> presses;
  pad.Add<PointerEvents>().onPointerDown.AddListener(
      [&presses](const PointerEvent& event) { presses.push_back(event.pressPosition); });
  engine_.Step(0.02);
  ASSERT_TRUE(Run("tap Pad\ntap Pad 0.05 0.5\ndown Pad 0.25 0.9\nup Pad\n"));
  const CanvasRect box = RectTransform::CanvasRectOf(pad);
  // Two taps and one down make three presses; the up only lets go.
  ASSERT_EQ(presses.size(), 3u);
  EXPECT_EQ(presses[0], box.Center());
  // The shares are multiplied by the box of 400 × 200 and counted from its x and y: 0.05 * 400 =
  // 20 and 0.5 * 200 = 100. Likewise 0.25 and 0.9 give 100 and 180 below.
  EXPECT_EQ(presses[1], (Vec2{box.x + 20, box.y + 100}));
  EXPECT_EQ(presses[2], (Vec2{box.x + 100, box.y + 180}));
}

// A finger dragged up over a list scrolls it by the way it went, and the row
// it started on is not clicked.
TEST_F(ScriptRunnerTest, DragsScrollAListWithoutClickingItsRows) {
  Node& view = engine_.Screen().AddChild("List");
  RectTransform::Of(view).localPosition = {0, -300};
  RectTransform::Of(view).size = {400, 200};
  Node& content = view.AddChild("Content");
  RectTransform::Of(content).size = {400, 200};
  auto& list = view.Add<ScrollList>();
  list.SetContent(content);
  list.SetContentHeight(1000);
  Node& row = content.AddChild("Row");
  // As large as the list itself, so a drag that starts on the list starts on this row and would
  // click it if taken for a tap.
  RectTransform::Of(row).size = {400, 200};
  int clicks = 0;
  row.Add<Button>().onClick.AddListener([&clicks] { ++clicks; });
  engine_.Step(0.02);

  auto ran = Run("drag List 0 -300\n");
  ASSERT_TRUE(ran) << ran.error().message;
  // A negative distance moves the finger up and the list forward. The content is 800 longer than
  // the view, so neither drag reaches an end. The list keeps its position between the two runs, so
  // dragging back by 100 leaves 300 - 100 = 200.
  EXPECT_FLOAT_EQ(list.ScrollPosition(), 300);
  EXPECT_EQ(clicks, 0);
  ran = Run("drag List 0 100\n");
  ASSERT_TRUE(ran) << ran.error().message;
  EXPECT_FLOAT_EQ(list.ScrollPosition(), 200);
}

TEST_F(ScriptRunnerTest, FailingStepsNameTheirLineAndWhy) {
  // The rows share one screen, and what a script changes stays for the next. The count is "1" in
  // the fifth row because no row before it clicks btnPlay; a new row that does so must go after
  // it. Run reports parse errors the same way, but a mistyped script would not give the message
  // expected here.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"wait 0\ntap btnNone\n", "t.txt:2: tap: No node named \"btnNone\""},
      {"tap A/Nothing\n", "t.txt:1: tap: no node at \"A/Nothing\""},
      {"tap Twin\n", "t.txt:1: tap: 2 nodes are named \"Twin\""},
      {"tap btnHidden\n", "t.txt:1: tap: node \"btnHidden\" is not shown"},
      {"tap btnPlay\nexpect lblCount text 5\n", "t.txt:2: expect lblCount text: wanted \"5\", is \"1\""},
      {"expect btnPlay interactable false\n", "t.txt:1: expect btnPlay interactable: wanted false, is true"},
      {"expect lblCount isOn true\n", "t.txt:1: expect lblCount isOn: the node has no isOn"},
      {"up btnPlay\n", "t.txt:1: up: \"btnPlay\" is not held"},
      {"type hello\n", "t.txt:1: type: no text field has the focus"},
      {"key q\n", "t.txt:1: key: no keyboard in this run"},
  };
  for (const auto& [text, message] : cases) {
    auto ran = Run(text);
    ASSERT_FALSE(ran) << text;
    EXPECT_NE(ran.error().message.find(message), std::string::npos) << ran.error().message;
  }
}

// Takes the messages sent to its node.
class Receiver : public Component {
 public:
  Receiver() {
    // The handler holds a pointer to this component, so the component must stay at its address
    // while messages can arrive. A message sent without an argument arrives as an empty text.
    RegisterMethod("Take", [this](const std::string& text) { taken.push_back(text); });
  }
  std::vector<std::string> taken;
};

TEST_F(ScriptRunnerTest, SendsMessagesToNamedObjectsInTheNextFrame) {
  auto& receiver = engine_.Screen().AddChild("Board").Add<Receiver>();
  auto script = AutomationScript::Parse("send Board Take UserRecord_7\nsend Board Take\n", "t.txt");
  ASSERT_TRUE(script) << script.error().message;
  ScriptRunner runner(std::move(*script), engine_, ui_, {});
  // RunDue is called directly, not through Run, to look at the receiver before the engine steps.
  // Neither send has to wait, so one call carries out both and the script is done, yet the
  // messages arrive only in the next frame.
  ASSERT_TRUE(runner.RunDue());
  EXPECT_TRUE(runner.IsDone());
  EXPECT_TRUE(receiver.taken.empty());
  engine_.Step(0.02);
  EXPECT_EQ(receiver.taken, (std::vector<std::string>{"UserRecord_7", ""}));
}

TEST_F(ScriptRunnerTest, WaitsForEngineTime) {
  auto script = AutomationScript::Parse("wait 1\n", "t.txt");
  ScriptRunner runner(std::move(*script), engine_, ui_, {});
  const double start = engine_.Time();
  int frames = 0;
  for (; frames < 100; ++frames) {
    ASSERT_TRUE(runner.RunDue());
    if (runner.IsDone()) break;
    engine_.Step(0.02);
  }
  // 50 steps of 0.02 s make the one second. The count is exact, so rounding in the engine's time
  // must not cost the wait one more frame.
  EXPECT_EQ(frames, 50);
  EXPECT_NEAR(engine_.Time() - start, 1.0, 1e-6);
}

}  // namespace
}  // namespace dp

namespace dp {
namespace {

// The fixture is visible here because an unnamed namespace opened again in the same source file is
// still the same namespace.
TEST_F(ScriptRunnerTest, AnswersTheShareSheetWithWhereTheCopyGoesOrACancel) {
  auto sheet = std::make_shared<ScriptedShareSheet>();
  auto script = AutomationScript::Parse("share cancel\nshare /tmp/kits/Kit_belvaro.zip\n", "t.txt");
  ASSERT_TRUE(script) << script.error().message;
  EXPECT_TRUE(script->steps[0].isCancel);
  EXPECT_EQ(script->steps[1].kind, ScriptStep::Kind::Share);
  EXPECT_FALSE(AutomationScript::Parse("share\n", "t.txt"));

  ScriptHost host;
  host.shareSheet = sheet;
  ScriptRunner runner(std::move(*script), engine_, ui_, host);
  // The answers are given before anything is shared: this one call leaves both with the sheet, and
  // the Share below gets the first, the cancel, so its outcome is NotShared.
  ASSERT_TRUE(runner.RunDue());
  EXPECT_TRUE(runner.IsDone());
  std::vector<ShareOutcome> outcomes;
  sheet->Share({"/no/such/file.zip", "", "", ""}, [&](ShareResult result) { outcomes.push_back(result.outcome); });
  engine_.Step(0.02);
  EXPECT_EQ(outcomes, std::vector<ShareOutcome>{ShareOutcome::NotShared});

  // The step parses without a sheet, as the parser knows nothing of the host; it fails only when
  // run.
  auto unanswered = AutomationScript::Parse("share cancel\n", "t.txt");
  ScriptRunner without(std::move(*unanswered), engine_, ui_, {});
  auto ran = without.RunDue();
  ASSERT_FALSE(ran);
  EXPECT_NE(ran.error().message.find("share: no scripted share sheet"), std::string::npos);
}

}  // namespace
}  // namespace dp
