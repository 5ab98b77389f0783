#pragma once

#include <vector>

namespace dp {

class Engine;
class Mixer;

// One frame of a headless run: a fixed 20 ms engine step, then exactly that
// much sound pulled from the mixer. Time is counted in samples, so a run is the
// same on every machine however fast it goes, and a tap between two frames is
// heard in the next frame's sound, placed to the sample. Main thread only.
class HeadlessLoop {
 public:
  static constexpr double kFrameSeconds = 0.02;

  HeadlessLoop(Engine& engine, Mixer& mixer);
  void StepFrame();
  int FramesPerStep() const { return framesPerStep_; }

 private:
  Engine& engine_;
  Mixer& mixer_;
  int framesPerStep_;
  std::vector<float> audio_;
};

}  // namespace dp
