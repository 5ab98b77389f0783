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
// mono 16-bit PCM at 44100 Hz). Every input the program decodes is taken (WAV,
// MP3, OGG, mono or stereo, any rate): each file is decoded and converted to
// 44100 Hz once, as the pad player does (AudioClip, ClipConverter), and a
// stereo sound is mixed down as ffmpeg's "-ac 1" does, (left + right) / 2. A
// delay in milliseconds lands at the sample the live mix would place it,
// rounded to the nearest (DeviceClock), and the inputs are added in their
// order, each times its volume as a 32-bit float. The total goes through the
// master stage of the live output (MasteredWavWriter), so the export is
// turned down where the take was, never clipped. The output is as long as
// the longest delayed input and is written whole (a temporary file beside
// it, renamed over it) or not at all.
//
// Parse and Render may run on any thread; one object is used by one thread.
class NativeMix {
 public:
  struct Input {
    std::string file;
    float volume = 1;
    std::int64_t delaySamples = 0;
    // The volume as the command wrote it, for ffmpeg's graph.
    std::string volumeText = "1";
  };

  enum class Outcome {
    Written,       // the output is complete
    NotDecodable,  // an input is not a sound the program decodes: leave it to ffmpeg
    Cancelled,     // stopped; the output was not touched
  };

  // The mix from a command's arguments, or none when the command is not of
  // exactly the mix form.
  static std::optional<NativeMix> Parse(const std::vector<std::string>& args);

  // Reads the inputs and writes the output; an error is a failure to write it.
  // cancelled is looked at between inputs and between blocks of output.
  Result<Outcome> Render(const std::atomic<bool>& cancelled) const;

  // Milliseconds (read in double precision) as the sample the live mix puts
  // a strike of that time at: the nearest. None for a negative or unreadable
  // delay.
  static std::optional<std::int64_t> DelayToSamples(const std::string& text);

  // The same mix as an ffmpeg filter graph for "-filter_complex_script", the
  // delays in whole samples ("adelay=NS") so ffmpeg places every input where
  // this renderer does.
  std::string FilterScript() const;

  const std::vector<Input>& Inputs() const { return inputs_; }
  const std::string& Output() const { return output_; }

 private:
  std::vector<Input> inputs_;
  std::string output_;
};

}  // namespace dp
