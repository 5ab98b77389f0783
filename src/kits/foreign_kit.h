#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace dp {

// A drum kit made for another program, read into what a kit of ours holds
// before any of its sounds is converted. The readers of the other formats
// (drumkit folders and archives, sample-mapped instruments) fill it; one
// writer turns it into a kit folder of ours, so every format is imported,
// named and numbered the same way.

// One sample of a pad, for a range of strike strength (0 … 1). Samples of
// the same range alternate in turn.
struct ForeignLayer {
  std::string samplePath;  // absolute, inside the unpacked kit
  double min = 0.0;
  double max = 1.0;
  double gain = 1.0;
  std::int32_t startMs = 0;  // where the sample starts
  std::int32_t endMs = 0;    // 0: at its end
};

// One instrument of the foreign kit, one pad of ours.
struct ForeignPad {
  std::string label;
  std::vector<ForeignLayer> layers;  // at least one; the loudest range is the pad's own sound
  double volume = 1.0;               // 0 … 1, the instrument's volume times its gain
  std::int32_t choke = 0;            // 0: none; 1 … 8 once mapped onto our groups
  double pitch = 0.0;                // semitones
  std::int32_t pan = 0;              // -100 … 100
};

struct ForeignKit {
  std::string name;
  std::string author;
  std::vector<ForeignPad> pads;    // in the order they fill the board: group 1 a0 … c4, then group 2
  std::vector<std::string> notes;  // what was left out, each naming the piece ("sample kick.flac missing")
};

// How a long import is going, read by the main thread while workers write it.
struct ImportProgress {
  std::atomic<double> fraction{0.0};   // 0 … 1
  std::atomic<bool> cancelled{false};  // asked by the user; the import then leaves nothing behind
  // False for work that cannot tell how far it is (an outside converter):
  // fraction then means nothing and the bar shows no share.
  std::atomic<bool> isMeasured{true};
};

}  // namespace dp
