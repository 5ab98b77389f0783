#include "services/ui/long_press.h"

#include <gtest/gtest.h>

#include "services/ui/toggle.h"
#include "ui_fixture.h"

namespace dp {
namespace {

class LongPressTest : public testing::UiFixture {
 protected:
  LongPressTest() {
    Node& node = Element("Metronome", {0, 0, 100, 100});
    toggle = &node.Add<Toggle>();
    node.Add<LongPress>().onLongPress.AddListener([this] { ++longPresses; });
  }
  void Hold(double seconds) {
    input.PointerDown(0, {50, 50});
    for (double held = 0; held < seconds; held += 0.02) engine.Step(0.02);
    input.PointerUp(0, {50, 50});
    engine.Step(0.02);
  }
  Toggle* toggle = nullptr;
  int longPresses = 0;
};

TEST_F(LongPressTest, AShortPressClicksAndAHeldOneFiresOnceWithoutTheClick) {
  struct Case {
    double held;
    int longPresses;
    bool isOn;
  };
  // One press after the other: a click flips the toggle, a long press leaves
  // it as it was and fires once however long it is held.
  for (const Case c :
       {Case{0.1, 0, true}, Case{0.45, 0, false}, Case{0.6, 1, false}, Case{2.0, 2, false}, Case{0.0, 2, true}}) {
    Hold(c.held);
    EXPECT_EQ(longPresses, c.longPresses) << c.held;
    EXPECT_EQ(toggle->IsOn(), c.isOn) << c.held;
  }
  // After a long press the toggle takes presses again.
  EXPECT_TRUE(toggle->IsInteractable());
}

}  // namespace
}  // namespace dp
