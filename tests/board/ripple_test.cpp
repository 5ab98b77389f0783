#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "board_fixture.h"

namespace dp {
namespace {

using Steps = std::vector<std::set<std::string>>;

class Ripple : public BoardTest {
 protected:
  void SetUp() override {
    WriteKit(MakeKit());
    StartBoard();
  }

  // What the ripple lights at the touch and at each 0.1 s after it, until it
  // has nothing more to light.
  Steps Run(const std::string& from, std::vector<int> draws) {
    board->random = ScriptedRandom(std::move(draws));
    TakeLit();
    PadOf("pads_1_" + from).OnPointerDown();
    Steps steps{TakeLit()};
    for (int i = 0; i < 20; ++i) {
      Step(5);
      std::set<std::string> lit = TakeLit();
      if (lit.empty() && !board->IsRippleRunning()) break;
      steps.push_back(lit);
    }
    return steps;
  }
};

TEST_F(Ripple, PatternsFromACornerAnEdgeAndAnInnerPad) {
  struct Case {
    const char* name;
    const char* from;
    std::vector<int> draws;  // pattern, then the pattern's own draws in order
    Steps steps;
  };
  const Case cases[] = {
      {"blow from a corner, one by one", "a0", {0, 0, 1, 1}, {{"b1"}, {"a1"}, {"b0"}}},
      {"x from a corner, at once", "a0", {1, 0, 0, 0}, {{"b1"}}},
      {"plus backwards from the middle", "b2", {3, 1, 0, 1}, {{"b1"}, {"a2"}, {"b3"}, {"c2"}}},
      {"plus from a corner, at once", "a0", {3, 0, 1, 0}, {{"b0", "a1"}}},
      {"two lines from the middle", "b2", {2, 1}, {{"a2", "c2"}, {"a1", "a3", "c1", "c3"}, {"a0", "a4", "c0", "c4"}}},
      {"two lines from the middle, at once",
       "b2",
       {2, 0},
       {{"a2", "c2", "a1", "a3", "c1", "c3", "a0", "a4", "c0", "c4"}}},
      {"two lines from the top row light only row b", "a1", {2, 1}, {{"b1"}, {"b0", "b2"}, {"b3"}, {"b4"}}},
      {"round the edge from c1",
       "c1",
       {4, 0},
       {{"c2"}, {"c3"}, {"c4"}, {"b4"}, {"a4"}, {"a3"}, {"a2"}, {"a1"}, {"a0"}, {"b0"}, {"c0"}}},
      {"round from the middle: down, then the other way round",
       "b2",
       {4, 0, 1},
       {{"c2"}, {"c1"}, {"c0"}, {"b0"}, {"a0"}, {"a1"}, {"a2"}, {"a3"}, {"a4"}, {"b4"}, {"c4"}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.from, c.draws), c.steps) << c.name;
    board->StopAllPads();
  }
}

TEST_F(Ripple, ASecondTouchReplacesTheFirstRipple) {
  // Round the edge from c1, one pad every 0.1 s ...
  board->random = ScriptedRandom({4, 0, /* then plus from a4 */ 3, 0, 0, 1});
  PadOf("pads_1_c1").OnPointerDown();
  EXPECT_EQ(TakeLit(), (std::set<std::string>{"c2"}));
  Step(2);  // 0.04 s
  Step(1, 0.01);
  // ... until a touch 0.05 s later starts over from a4.
  PadOf("pads_1_a4").OnPointerDown();
  EXPECT_EQ(TakeLit(), (std::set<std::string>{"a3"}));
  std::set<std::string> later;
  for (int i = 0; i < 30; ++i) {
    Step();
    for (const auto& id : TakeLit()) later.insert(id);
  }
  // Only the second pattern goes on: plus from a4 is a3, b4.
  EXPECT_EQ(later, (std::set<std::string>{"b4"}));
}

TEST_F(Ripple, EditModeEndsARunningRippleAndAnUnflaggedPadStartsNone) {
  board->random = ScriptedRandom({4, 0});
  PadOf("pads_1_c1").OnPointerDown();
  TakeLit();
  board->OnClickEdit();
  Step(10);
  EXPECT_TRUE(TakeLit().empty());
  EXPECT_FALSE(board->IsRippleRunning());
  board->FinishEdit();

  board->random = ScriptedRandom({4, 0});
  PadOf("pads_1_c1").OnPointerDown();
  DrumItem& quiet = PadOf("pads_1_a2");
  quiet.isAnimTouch = false;
  quiet.OnPointerDown();
  // The running ripple goes on untouched.
  EXPECT_TRUE(board->IsRippleRunning());
  EXPECT_EQ(board->idTouchDrum, "c1");
}

}  // namespace
}  // namespace dp
