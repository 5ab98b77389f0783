/*
 * Steps the engine and the back key, then renders the same span of sound into one buffer that all
 * frames reuse.
 */
#include "app/headless_loop.h"

#include <cmath>

#include "services/audio/mixer.h"
#include "services/device/back_key.h"
#include "services/engine/engine.h"

namespace dp {

// At 48000 Hz a step is 960 frames, so audio_ holds 1920 floats, two per frame.
HeadlessLoop::HeadlessLoop(Engine& engine, Mixer& mixer)
    : engine_(engine),
      mixer_(mixer),
      framesPerStep_(static_cast<int>(std::lround(mixer.sampleRate() * kFrameSeconds))),
      audio_(static_cast<std::size_t>(framesPerStep_) * 2) {}

void HeadlessLoop::StepFrame() {
  engine_.Step(kFrameSeconds);
  BackKey::EndFrame();
  mixer_.RenderFrames(audio_.data(), framesPerStep_);
  mixer_.Update();
}

}  // namespace dp
