#pragma once

namespace dp {

// The output format's defaults and bounds, each written here once: the
// mixer's configuration, the output back ends, the master bus and the
// program's flags read them from here. Plain constants: any thread.
struct AudioFormat {
  // What a mixer opens with when nobody asks for more (the program asks for
  // its own rate).
  static constexpr int kDefaultSampleRate = 48000;
  static constexpr int kDefaultBufferFrames = 256;
  // The frames per device buffer one may ask for.
  static constexpr int kMinBufferFrames = 32;
  static constexpr int kMaxBufferFrames = 2048;
};

}  // namespace dp
