/*
 * Turns where and how firmly a press landed into a gain: each part becomes decibels between 0 and
 * kEdgeDb.
 */
#include "board/strike_strength.h"

#include <algorithm>
#include <cmath>

#include "services/ui/canvas_rect.h"
#include "services/ui/vec2.h"

namespace dp {
namespace {

float SmoothStep(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

}  // namespace

float StrikeStrength::FromDb(float db) { return std::pow(10.0f, db / 20.0f); }

float StrikeStrength::FromPosition(Vec2 fraction) {
  // From the centre: 0 there, 1 at the middle of each side.
  const float dx = (fraction.x - 0.5f) * 2;
  const float dy = (fraction.y - 0.5f) * 2;
  const float distance = std::isfinite(dx) && std::isfinite(dy) ? std::hypot(dx, dy) : 1.0f;
  // Halfway to the rim, 0.5 smooths to 0.5, giving -6 dB, a gain of about 0.5.
  return FromDb(kEdgeDb * SmoothStep(distance));
}

float StrikeStrength::FromPressure(float pressure) {
  // Negated so that NaN also counts as no reading.
  if (!(pressure > 0)) return 1;
  return FromDb(kEdgeDb * (1 - std::min(pressure, 1.0f)));
}

float StrikeStrength::OfPress(const CanvasRect& box, Vec2 point, float pressure) {
  if (!(box.width > 0) || !(box.height > 0)) return FromPressure(pressure);
  const Vec2 fraction{(point.x - box.x) / box.width, (point.y - box.y) / box.height};
  // Multiplying gains adds their decibels, so a faint press at the rim nears -24 dB.
  return FromPosition(fraction) * FromPressure(pressure);
}

}  // namespace dp
