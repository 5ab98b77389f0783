/*
 * Builds a quantized copy of a take in one pass: the grid and the tempo give the length of a step,
 * each event is drawn towards its nearest line, counted from time 0, and then the order and the
 * length of the take are put right.
 */
#include "recording/take_quantizer.h"

#include <algorithm>
#include <cmath>

namespace dp {

std::string TakeQuantizer::GridName(QuantizeGrid grid) {
  switch (grid) {
    case QuantizeGrid::Eighth:
      return "1/8";
    case QuantizeGrid::Sixteenth:
      return "1/16";
    case QuantizeGrid::ThirtySecond:
      return "1/32";
    case QuantizeGrid::EighthTriplet:
      return "1/8T";
    case QuantizeGrid::SixteenthTriplet:
      return "1/16T";
  }
  return "1/16";
}

QuantizeGrid TakeQuantizer::NextGrid(QuantizeGrid grid) {
  switch (grid) {
    case QuantizeGrid::Sixteenth:
      return QuantizeGrid::ThirtySecond;
    case QuantizeGrid::ThirtySecond:
      return QuantizeGrid::EighthTriplet;
    case QuantizeGrid::EighthTriplet:
      return QuantizeGrid::SixteenthTriplet;
    case QuantizeGrid::SixteenthTriplet:
      return QuantizeGrid::Eighth;
    case QuantizeGrid::Eighth:
      return QuantizeGrid::Sixteenth;
  }
  return QuantizeGrid::Sixteenth;
}

// At 120 bpm a quarter lasts 0.5 s, so a sixteenth is 0.125 s. bpm must not be 0.
double TakeQuantizer::GridSeconds(QuantizeGrid grid, double bpm) {
  const double quarter = 60.0 / bpm;
  switch (grid) {
    case QuantizeGrid::Eighth:
      return quarter / 2;
    case QuantizeGrid::Sixteenth:
      return quarter / 4;
    case QuantizeGrid::ThirtySecond:
      return quarter / 8;
    case QuantizeGrid::EighthTriplet:
      return quarter / 3;
    case QuantizeGrid::SixteenthTriplet:
      return quarter / 6;
  }
  return quarter / 4;
}

Records TakeQuantizer::Quantize(const Records& take, const Options& options) {
  Records moved = take;
  moved.id.clear();
  moved.name = take.name + " (quantized " + GridName(options.grid) + ")";
  const double step = GridSeconds(options.grid, take.BpmOrDefault());
  const double strength = std::clamp(static_cast<double>(options.strength), 0.0, 1.0);
  const double swing = std::clamp(static_cast<double>(options.swing), 0.0, 1.0);
  float lastTouch = 0;
  for (Record& event : moved.itemRecord) {
    const double time = std::max(0.0, static_cast<double>(event.time));
    const double line = std::round(time / step);
    double target = line * step;
    if (std::fmod(line, 2.0) == 1.0) target += swing * step;
    event.time = static_cast<float>(time + strength * (target - time));
    if (event.Play) lastTouch = std::max(lastTouch, event.time);
  }
  // Stable, so events that land on one line keep the order they had in the take.
  std::stable_sort(moved.itemRecord.begin(), moved.itemRecord.end(),
                   [](const Record& a, const Record& b) { return a.time < b.time; });
  // Playback starts over at the take's length, and an event not before it
  // never sounds: a touch moved onto or past the end takes the end with it,
  // to the next line.
  if (lastTouch >= moved.timeLength) {
    moved.timeLength = static_cast<float>((std::floor(lastTouch / step) + 1) * step);
  }
  return moved;
}

}  // namespace dp
