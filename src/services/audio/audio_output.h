#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "services/audio/audio_format.h"
#include "services/result.h"

namespace dp {

// Where the mixer's sound goes: a sound card seen through a back end: SDL's
// audio drivers (SdlAudioOutput) or a JACK client (JackAudioOutput), chosen by
// AudioDrivers; tests put a double beside them that renders when told to and
// can be unplugged.
//
// Threads: every method on the main thread. Render is called on the back end's
// own audio thread while the output is open, and not after Close returns.
class AudioOutput {
 public:
  using Render = void (*)(void* user, float* stereo, int frames);

  struct Format {
    int sampleRate = AudioFormat::kDefaultSampleRate;
    int bufferFrames = AudioFormat::kDefaultBufferFrames;
    // How long after its callback began a rendered buffer is heard (the
    // playback latency the back end reports; 0 where it reports none).
    int latencyFrames = 0;
  };

  virtual ~AudioOutput() = default;

  // The output devices one may name to Open, in the back end's order.
  virtual std::vector<std::string> DeviceNames() = 0;
  // Opens the named device (empty: the system's default) for interleaved
  // stereo float. Unless allowRateChange, the back end converts to the device's
  // own rate itself and the format keeps wanted's rate. The result is what the
  // device really runs at. Render is not called before Start.
  virtual Result<Format> Open(const std::string& name, Format wanted, bool allowRateChange, Render render,
                              void* user) = 0;
  virtual void Start() = 0;
  // Stops the callbacks (waiting for one that runs) and lets the device go.
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // True once an open device has gone away (unplugged, its server gone).
  virtual bool IsLost() = 0;
  // The back end's own clock at monotonic time ns, in seconds of its sample
  // count; negative where it keeps none the program can read. Any thread.
  virtual double DeviceSecondsAt(std::int64_t /*ns*/) const { return -1.0; }
};

}  // namespace dp
