#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "services/result.h"

namespace dp {

// The mix command rendered without ffmpeg. ffmpeg's mix of many delayed
// inputs costs about the square of their number and fails outright past about
// a thousand (one open file per input), while the recordings' exports have
// thousands of touches; a direct sum is linear.
//
// Only a command of exactly the mix form is taken (each input scaled by its
// volume and delayed by its delay, summed without normalisation, written as
// mono 16-bit PCM at 44100 Hz), and only when every input is a 16-bit PCM mono
// 44100 Hz WAV. The sum is ffmpeg's own: samples to float, times the volume as
// a 32-bit float, the delay in milliseconds turned into whole samples as
// ffmpeg's delay filter does, the inputs added in their order. The total goes
// through the master stage of the live output (MasteredWavWriter), so the
// export is turned down where the take was, never clipped. The output is as
// long as the longest delayed input and is written whole (a temporary file
// beside it, renamed over it) or not at all.
//
// Parse and Render may run on any thread; one object is used by one thread.
class NativeMix {
 public:
  struct Input {
    std::string file;
    float volume = 1;
    std::int64_t delaySamples = 0;
  };

  enum class Outcome {
    Written,      // the output is complete
    NotPlainWav,  // an input is not a WAV this renderer takes: leave it to ffmpeg
    Cancelled,    // stopped; the output was not touched
  };

  // The mix from a command's arguments, or none when the command is not of
  // exactly the mix form.
  static std::optional<NativeMix> Parse(const std::vector<std::string>& args);

  // Reads the inputs and writes the output; an error is a failure to write it.
  // cancelled is looked at between inputs and between blocks of output.
  Result<Outcome> Render(const std::atomic<bool>& cancelled) const;

  // ffmpeg's delay filter: milliseconds as a 32-bit float, times the rate in
  // float, divided by 1000 in double, truncated. None for a delay it refuses.
  static std::optional<std::int64_t> DelayToSamples(const std::string& text);

  const std::vector<Input>& Inputs() const { return inputs_; }
  const std::string& Output() const { return output_; }

 private:
  std::vector<Input> inputs_;
  std::string output_;
};

}  // namespace dp
