#pragma once

namespace dp {

struct CanvasRect;
struct Vec2;

// How hard a finger struck a pad, from where it landed and how firmly it
// pressed. A pad speaks fully at its centre and falls off smoothly to
// kEdgeDb at its rim (measured as the distance from the centre over the pad's
// half-size on each axis, so the rim is an ellipse through the middle of each
// side; the corners lie beyond it and play as the rim). The fall-off is a
// smoothstep in decibels: flat around the centre, where a drummer aims, and
// flat at the rim, so a finger that lands a little off does not jump in level.
// Pressure scales the same way in decibels, from kEdgeDb at none to 0 dB at
// full. Main thread or any: plain functions.
class StrikeStrength {
 public:
  static constexpr float kEdgeDb = -12;
  // The settings key that turns strength from the touch on (1, the default)
  // or off (0: every pointer strike at full strength).
  static constexpr const char* kSettingKey = "TouchStrength";

  // fraction: the point in the pad's box, 0 … 1 from its left and top edge.
  static float FromPosition(Vec2 fraction);
  // pressure 0 … 1 as the device reports it; 0 or less means it reports none
  // (a finger that touches presses something), and that is full strength.
  static float FromPressure(float pressure);
  // Both for a press at point on a pad drawn at box.
  static float OfPress(const CanvasRect& box, Vec2 point, float pressure);
  static float FromDb(float db);
};

}  // namespace dp
