/*
 * Checks how a strike's gain follows from where the pad is hit and how hard it is pressed.
 * Position and pressure are each tested alone, then together through a press given in canvas
 * coordinates, where their losses in decibels add up.
 */
#include "board/strike_strength.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "services/ui/canvas_rect.h"
#include "services/ui/vec2.h"

namespace dp {
namespace {

// The tables need exact decibels: a gain of 0.5 is -6.02 dB, which would miss an expected -6 at
// the 1e-3 tolerance.
double Db(float gain) { return 20 * std::log10(gain); }

// The expected loss is 12 dB times 3*t*t - 2*t*t*t, with t the distance from the centre over 0.5,
// held to at most 1. At x = 0.55, t is 0.1 and the loss is 12 * 0.028 = 0.336 dB.
TEST(StrikeStrength, FullAtTheCentreAboutTwelveDecibelsDownAtTheRimSmoothBetween) {
  struct Case {
    Vec2 fraction;
    double db;
    const char* where;
  };
  const Case cases[] = {
      {{0.5f, 0.5f}, 0, "centre"},
      {{0.0f, 0.5f}, -12, "left edge"},
      {{1.0f, 0.5f}, -12, "right edge"},
      {{0.5f, 0.0f}, -12, "top edge"},
      {{0.5f, 1.0f}, -12, "bottom edge"},
      {{0.0f, 0.0f}, -12, "corner, beyond the rim"},
      {{0.75f, 0.5f}, -6, "halfway out"},
      {{0.5f, 0.25f}, -6, "halfway up"},
      {{0.55f, 0.5f}, -12 * (0.03 - 0.002), "near the centre: hardly down"},
      {{0.05f, 0.5f}, -12 * (3 * 0.81 - 2 * 0.729), "near the edge: nearly the rim"},
      {{-1.0f, 0.5f}, -12, "outside: clamped to the rim"},
      {{0.5f, 7.0f}, -12, "far outside"},
      {{std::numeric_limits<float>::quiet_NaN(), 0.5f}, -12, "no point at all"},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(Db(StrikeStrength::FromPosition(c.fraction)), c.db, 1e-3) << c.where;
  }
  // Never louder further out.
  float previous = 2;
  for (int step = 0; step <= 50; ++step) {
    const float strength = StrikeStrength::FromPosition({0.5f + static_cast<float>(step) / 100, 0.5f});
    EXPECT_LE(strength, previous) << step;
    previous = strength;
  }
}

// A reported pressure costs 12 dB times (1 - pressure), so 0.25 gives -9 dB.
TEST(StrikeStrength, PressureScalesInDecibelsAndNoneReportedIsFull) {
  struct Case {
    float pressure;
    double db;
  };
  const Case cases[] = {
      {1.0f, 0},       {0.5f, -6}, {0.25f, -9},
      {0.01f, -11.88}, {3.0f, 0},                                                 // a reading past 1 is full
      {0.0f, 0},       {-1.0f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0},  // not reported
  };
  for (const Case& c : cases) EXPECT_NEAR(Db(StrikeStrength::FromPressure(c.pressure)), c.db, 1e-3) << c.pressure;
}

TEST(StrikeStrength, APressIsPlacedInThePadsBoxAndAddsItsPressure) {
  // The box is x, y, width and height, so x = 400 lies at 0.75 of the width.
  const CanvasRect pad{100, 200, 400, 300};
  EXPECT_FLOAT_EQ(StrikeStrength::OfPress(pad, pad.Center(), 0), 1.0f);
  EXPECT_NEAR(Db(StrikeStrength::OfPress(pad, {100, 350}, 0)), -12, 1e-3);        // the left edge
  EXPECT_NEAR(Db(StrikeStrength::OfPress(pad, {400, 350}, 0.5f)), -6 - 6, 1e-3);  // halfway out, half pressed
  // A pad of no size has no place to strike: only the pressure counts.
  EXPECT_NEAR(Db(StrikeStrength::OfPress({100, 200, 0, 0}, {100, 200}, 0.5f)), -6, 1e-3);
}

}  // namespace
}  // namespace dp
