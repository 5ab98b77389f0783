/*
 * Snaps short takes to a grid and compares the copies with grid lines worked out by hand. One take
 * first goes through several grids and tempi, under rules that must hold for each copy. Exact
 * times are then checked for partial strength, swing and a take whose end has to move, and last
 * the cycle of grids. Each test builds its own data, so their order is free.
 */
#include "recording/take_quantizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "support/three_strike_take.h"

namespace dp {
namespace {

using test::TakeOfThreeStrikes;

// Every event lands on a grid line of the take's tempo within a millisecond;
// the original is untouched and the copy says its grid.
TEST(TakeQuantizer, MovesEveryEventToTheNearestLineOfTheGrid) {
  struct Case {
    QuantizeGrid grid;
    std::optional<float> bpm;
    // A beat is 60 / bpm seconds, split in 2, 4 or 8, or in 3 or 6 for triplets. A take without a
    // tempo counts as 120, so its sixteenth is 0.5 / 4 = 0.125.
    double line;  // seconds
    const char* name;
  };
  const Case cases[] = {
      {QuantizeGrid::Sixteenth, std::nullopt, 0.125, "1/16"},
      {QuantizeGrid::Sixteenth, 97.0f, 60.0 / 97 / 4, "1/16"},
      {QuantizeGrid::Eighth, 120.0f, 0.25, "1/8"},
      {QuantizeGrid::ThirtySecond, 120.0f, 0.0625, "1/32"},
      {QuantizeGrid::EighthTriplet, 90.0f, 60.0 / 90 / 3, "1/8T"},
      {QuantizeGrid::SixteenthTriplet, 120.0f, 0.5 / 6, "1/16T"},
  };
  for (const Case& c : cases) {
    Records take = TakeOfThreeStrikes();
    take.bpm = c.bpm;
    const Records before = take;
    const Records moved = TakeQuantizer::Quantize(take, {.grid = c.grid});
    EXPECT_EQ(take, before);
    EXPECT_EQ(moved.name, take.name + " (quantized " + c.name + ")");
    EXPECT_EQ(moved.id, "");
    EXPECT_EQ(moved.bpm, take.bpm);
    ASSERT_EQ(moved.itemRecord.size(), take.itemRecord.size());
    for (std::size_t i = 0; i < moved.itemRecord.size(); ++i) {
      const double time = moved.itemRecord[i].time;
      const double lines = time / c.line;
      EXPECT_NEAR(lines * c.line, std::round(lines) * c.line, 0.001) << c.name << " event " << i;
      // The nearest line, not just any.
      EXPECT_LE(std::abs(time - take.itemRecord[i].time), c.line / 2 + 0.001) << c.name << " event " << i;
      // Equal times pass, since two events may snap to the same line.
      if (i > 0) EXPECT_GE(time, moved.itemRecord[i - 1].time);
      // The events stay in their order here, each with the strength it was struck at.
      EXPECT_EQ(moved.itemRecord[i].strength, take.itemRecord[i].strength) << c.name << " event " << i;
    }
    // Every touch still sounds before the take starts over.
    for (const Record& event : moved.itemRecord)
      if (event.Play) EXPECT_LT(event.time, moved.timeLength) << c.name;
  }
}

TEST(TakeQuantizer, StrengthMovesPartWayAndSwingDelaysEveryOtherLine) {
  Records take;
  take.timeLength = 1;
  take.itemRecord = {{0.1f, "pads_1_a0", false, true}, {0.26f, "pads_1_a1", false, true}};
  const Records half = TakeQuantizer::Quantize(take, {.grid = QuantizeGrid::Sixteenth, .strength = 0.5f});
  EXPECT_NEAR(half.itemRecord[0].time, 0.1125, 1e-5);
  EXPECT_NEAR(half.itemRecord[1].time, 0.255, 1e-5);
  const Records swung = TakeQuantizer::Quantize(take, {.grid = QuantizeGrid::Sixteenth, .swing = 0.5f});
  EXPECT_NEAR(swung.itemRecord[0].time, 0.125 + 0.0625, 1e-5);
  EXPECT_NEAR(swung.itemRecord[1].time, 0.25, 1e-5);
}

TEST(TakeQuantizer, ATouchMovedOntoTheEndTakesTheEndWithIt) {
  Records take;
  take.timeLength = 0.99f;
  take.itemRecord = {{0.98f, "pads_1_a0", false, true}, {0.99f, "pads_1_a0", false, false}};
  const Records moved = TakeQuantizer::Quantize(take, {});
  EXPECT_FLOAT_EQ(moved.itemRecord[0].time, 1.0f);
  EXPECT_FLOAT_EQ(moved.timeLength, 1.125f);
}

TEST(TakeQuantizer, TheGridButtonGoesRoundEveryGrid) {
  QuantizeGrid grid = QuantizeGrid::Sixteenth;
  std::vector<std::string> seen;
  for (int i = 0; i < 5; ++i) {
    seen.push_back(TakeQuantizer::GridName(grid));
    grid = TakeQuantizer::NextGrid(grid);
  }
  EXPECT_EQ(grid, QuantizeGrid::Sixteenth);
  EXPECT_EQ(seen, (std::vector<std::string>{"1/16", "1/32", "1/8T", "1/16T", "1/8"}));
}

}  // namespace
}  // namespace dp
