/*
 * Runs the app's own board screen in place of the tree that the fixture builds by hand, and checks
 * its layout and its keyboard control. SetUp writes the kit before building, runs the start-up
 * frames and points board at the manager found in the tree, so that PadOf works. The fixture's
 * other component pointers stay null here, because BuildScreen is not called.
 */
#include "app/screens/board_screen.h"

#include <gtest/gtest.h>

#include "app/key_input.h"
#include "board_fixture.h"

namespace dp {
namespace {

class BoardScreen : public BoardTest {
 protected:
  void SetUp() override {
    WriteKit(MakeKit());
    BuildBoardScreen(engine->Screen());
    Step(3);
    board = engine->Screen().FindChild("DrumManager")->Get<DrumManager>();
  }
};

TEST_F(BoardScreen, FillsTheLandscapeScreenWithFifteenPadsAGroup) {
  ASSERT_EQ(board->drumList.size(), 30u);
  Step(10);  // the group slides in
  // a0 and c4 are opposite corners of the grid, so their outer edges show how far the pads spread.
  const CanvasRect a0 = RectTransform::CanvasRectOf(PadOf("pads_1_a0").GetNode());
  const CanvasRect c4 = RectTransform::CanvasRectOf(PadOf("pads_1_c4").GetNode());
  EXPECT_LT(a0.x, 60);
  EXPECT_GT(c4.x + c4.width, 1860);
  EXPECT_GT(c4.y + c4.height, 1040);
  EXPECT_GT(a0.width, 300);
  EXPECT_GT(a0.height, 250);
}

TEST_F(BoardScreen, KeysPlayThePadsOfTheShownGroup) {
  bridge->Clear();
  // A key stands for a position and the shown group completes it: here "1" is a0 and "g" is c4,
  // both of group 1.
  KeyInput::Instance().KeyDown("1");
  KeyInput::Instance().KeyDown("g");
  DrumItem& a0 = PadOf("pads_1_a0");
  EXPECT_TRUE(a0.GetNode().Get<Animator>()->GetBool("Touch"));
  ASSERT_EQ(bridge->CallsOf("Play").size(), 1u);
  EXPECT_EQ(std::get<std::string>(bridge->CallsOf("Play")[0].args[0]), "pads_1_a0");
  EXPECT_EQ(bridge->CallsOf("PlayLoop").size(), 1u);  // c4 loops

  // Tab shows group 2; the held key still lets go of the pad it pressed.
  KeyInput::Instance().KeyDown("Tab");
  KeyInput::Instance().KeyUp("Tab");
  EXPECT_EQ(board->groupActive, 2);
  // The release has to reach the pad that was pressed. Looked up in the group now shown, it would
  // go to pads_2_a0 and leave this one lit.
  KeyInput::Instance().KeyUp("1");
  EXPECT_FALSE(a0.GetNode().Get<Animator>()->GetBool("Touch"));
  KeyInput::Instance().KeyUp("g");
  KeyInput::Instance().KeyDown("w");
  KeyInput::Instance().KeyUp("w");
  EXPECT_EQ(std::get<std::string>(bridge->CallsOf("Play").back().args[0]), "pads_2_b1");

  Node* help = engine->Screen().FindChild("HelpKeys");
  EXPECT_FALSE(help->IsActiveSelf());
  KeyInput::Instance().KeyDown("F1");
  KeyInput::Instance().KeyUp("F1");
  EXPECT_TRUE(help->IsActiveSelf());
}

}  // namespace
}  // namespace dp
