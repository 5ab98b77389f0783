#include "board/drum_item.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board_fixture.h"
#include "services/log/log.h"

namespace dp {
namespace {

using Pads = BoardTest;

// Both helpers rely on the argument order of the sound calls: the pad id first, then the gain as a
// float. Another type there throws instead of giving a wrong value.
std::string IdOf(const BridgeCall& call) { return std::get<std::string>(call.args.at(0)); }
float GainOf(const BridgeCall& call) { return std::get<float>(call.args.at(1)); }

TEST_F(Pads, ATouchPlaysAtThePadGainLightsAndIsRecorded) {
  WriteKit(MakeKit());
  // Stored before StartBoard, because the board takes its master volume from the settings at
  // start-up.
  store->SetFloat("VolumeDrum", 0.5f);
  StartBoard();
  recorder->StartRecord();
  bridge->Clear();
  // Start-up closes the dialogs too, so only the difference counts.
  const int closedBefore = closedDialogs;

  DrumItem& oneShot = PadOf("pads_1_b1");
  oneShot.OnPointerDown();
  DrumItem& loop = PadOf("pads_1_c4");
  loop.OnPointerDown();

  ASSERT_EQ(bridge->CallsOf("Play").size(), 1u);
  EXPECT_EQ(IdOf(bridge->CallsOf("Play")[0]), "pads_1_b1");
  // Master volume times pad volume: 0.5 * 80 / 100 = 0.4.
  EXPECT_FLOAT_EQ(GainOf(bridge->CallsOf("Play")[0]), 0.4f);
  ASSERT_EQ(bridge->CallsOf("PlayLoop").size(), 1u);
  EXPECT_EQ(IdOf(bridge->CallsOf("PlayLoop")[0]), "pads_1_c4");
  EXPECT_TRUE(oneShot.GetNode().Get<Animator>()->GetBool("Touch"));
  // The time is 0 because no frame has run since the recording began. The last flag is true for a
  // touch and false for a stop.
  EXPECT_EQ(recorder->listItemRecord,
            (std::vector<Record>{{0, "pads_1_b1", false, true}, {0, "pads_1_c4", true, true}}));
  // Every touch closes the dialogs first.
  EXPECT_EQ(closedDialogs, closedBefore + 2);

  oneShot.OnPointerUp();
  EXPECT_FALSE(oneShot.GetNode().Get<Animator>()->GetBool("Touch"));
}

TEST_F(Pads, LoopIndicatorShowsASoundingLoopUntilItIsStopped) {
  WriteKit(MakeKit());
  StartBoard();
  DrumItem& pad = PadOf("pads_1_c4");
  Node& loop = *pad.GetNode().FindChild("Loop");
  auto shown = [&loop](const char* name) { return loop.FindChild(name)->IsActiveSelf(); };
  EXPECT_TRUE(shown("iconLoopOff"));
  EXPECT_FALSE(shown("btnLoopOff"));

  pad.OnPointerDown();
  EXPECT_TRUE(pad.isSoundLoop);
  EXPECT_FALSE(shown("iconLoopOff"));
  EXPECT_TRUE(shown("iconLoopOn"));
  EXPECT_TRUE(shown("btnLoopOff"));
  EXPECT_TRUE(shown("LoopOn"));

  // Recording begins after the touch, so the list will hold the stop alone.
  recorder->StartRecord();
  bridge->Clear();
  loop.FindChild("btnLoopOff")->Get<Button>()->Click();
  EXPECT_FALSE(pad.isSoundLoop);
  EXPECT_TRUE(shown("iconLoopOff"));
  EXPECT_EQ(bridge->CallsOf("Stop").size(), 1u);
  EXPECT_EQ(recorder->listItemRecord, (std::vector<Record>{{0, "pads_1_c4", false, false}}));

  // The loop-off button of a pad that is not sounding does nothing.
  pad.OnClickLoopOff();
  EXPECT_EQ(bridge->CallsOf("Stop").size(), 1u);
  EXPECT_EQ(recorder->listItemRecord.size(), 1u);

  // A stop of a pad that never played still stops its sound and is kept once.
  DrumItem& quiet = PadOf("pads_1_a0");
  // Unlike the loop-off click, Stop does not ask whether the pad is sounding, so both counts go
  // from 1 to 2.
  quiet.Stop();
  EXPECT_EQ(bridge->CallsOf("Stop").size(), 2u);
  EXPECT_EQ(recorder->listItemRecord.size(), 2u);
  EXPECT_FALSE(quiet.GetNode().Get<Animator>()->GetBool("Touch"));
}

// The player cuts a loop of a pad's choke number as the pad is struck; its
// loop mark goes out with it, and a pad of another number keeps its own.
TEST_F(Pads, AStrikeTurnsOffTheLoopMarksOfItsChokeNumber) {
  JsonData kit = MakeKit();
  kit.pads_1->c4->choke = 3;  // a loop pad
  kit.pads_1->c3->loop = true;
  kit.pads_1->c3->choke = 4;
  kit.pads_1->b1->choke = 3;
  WriteKit(kit);
  StartBoard();
  DrumItem& loop = PadOf("pads_1_c4");
  DrumItem& other = PadOf("pads_1_c3");
  loop.OnPointerDown();
  other.OnPointerDown();
  ASSERT_TRUE(loop.isSoundLoop);
  PadOf("pads_1_b1").OnPointerDown();
  EXPECT_FALSE(loop.isSoundLoop);
  EXPECT_TRUE(loop.GetNode().FindChild("Loop")->FindChild("iconLoopOff")->IsActiveSelf());
  EXPECT_TRUE(other.isSoundLoop);
}

TEST_F(Pads, PadSettersFollowTheKit) {
  WriteKit(MakeKit());
  StartBoard();
  DrumItem& pad = PadOf("pads_2_b2");
  struct Case {
    int color;
    int shown;
  };
  // Colours 3 and 7 are kept, while 8 and -1 lie outside the range and fall back to 0. The getter
  // and the picture must agree on the result.
  for (const Case c : {Case{3, 3}, Case{8, 0}, Case{-1, 0}, Case{7, 7}}) {
    pad.SetColor(c.color);
    EXPECT_EQ(pad.color(), c.shown) << c.color;
    EXPECT_EQ(pad.GetNode().Get<ImageView>()->resource, packaged::SkinPath(c.shown)) << c.color;
  }
  pad.SetIsNumber(false);
  EXPECT_FALSE(pad.isNumber());
  EXPECT_TRUE(pad.GetNode().FindChild("text")->IsActiveSelf());
  EXPECT_EQ(pad.text(), "x");
  EXPECT_EQ(PadOf("pads_1_a0").NumberIndex(), 0);
  // Numbers run through both groups in rows of five: c4 is 2 * 5 + 4 = 14, and group 2 adds 15,
  // which makes 29.
  EXPECT_EQ(PadOf("pads_2_c4").NumberIndex(), 29);
}

TEST_F(Pads, ATouchFromARecordingUsesTheLoopFlagOfToday) {
  WriteKit(MakeKit());
  StartBoard();
  recorder->StartRecord();
  DrumItem& pad = PadOf("pads_1_a1");
  pad.SetLoop(true);
  bridge->Clear();
  LogCapture log;

  pad.SendTouchRec(false);
  ASSERT_EQ(bridge->CallsOf("PlayLoop").size(), 1u);
  // A strike of a take without a strength plays at the pad's own gain.
  EXPECT_FLOAT_EQ(GainOf(bridge->CallsOf("PlayLoop")[0]), pad.GetVolume());
  EXPECT_TRUE(pad.isSoundLoop);
  EXPECT_TRUE(pad.GetNode().Get<Animator>()->GetBool("Touch"));
  EXPECT_TRUE(log.Has("Reac pads_1_a1"));
  EXPECT_TRUE(recorder->listItemRecord.empty());
  EXPECT_FALSE(board->IsRippleRunning());
  Step(4);
  EXPECT_TRUE(pad.GetNode().Get<Animator>()->GetBool("Touch"));  // the light lasts 0.1 s
  Step(1);
  EXPECT_FALSE(pad.GetNode().Get<Animator>()->GetBool("Touch"));

  pad.SendStopTouchRec();
  EXPECT_EQ(bridge->CallsOf("Stop").size(), 1u);
  EXPECT_FALSE(pad.isSoundLoop);
  EXPECT_TRUE(recorder->listItemRecord.empty());

  // The edit dialog's preview plays without any of that.
  pad.SetLoop(false);
  bridge->Clear();
  pad.PlaySound();
  EXPECT_EQ(bridge->CallsOf("Play").size(), 1u);
  EXPECT_FALSE(pad.isSoundLoop);
}

}  // namespace
}  // namespace dp
