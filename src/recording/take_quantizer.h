#pragma once

// A take with its events moved towards a grid of the take's tempo: the
// original is left as it is, the result is a new take to be saved beside
// it. strength 1 puts every event on its nearest grid line, 0.5 halfway;
// swing delays every second line by that share of a line's length (0.5
// makes straight 16ths into a triplet feel). Plain data: any thread.

#include <string>

#include "board/records.h"

namespace dp {

enum class QuantizeGrid { Eighth, Sixteenth, ThirtySecond, EighthTriplet, SixteenthTriplet };

class TakeQuantizer {
 public:
  struct Options {
    QuantizeGrid grid = QuantizeGrid::Sixteenth;
    float strength = 1;
    float swing = 0;
  };

  // "1/16", "1/8T" ...
  static std::string GridName(QuantizeGrid grid);
  // The grid after grid, round the five.
  static QuantizeGrid NextGrid(QuantizeGrid grid);
  // Seconds between two lines of grid at bpm.
  static double GridSeconds(QuantizeGrid grid, double bpm);
  // The take moved; its id is left empty for the saver, and its name is the
  // original's with the grid said after it.
  static Records Quantize(const Records& take, const Options& options);
};

}  // namespace dp
