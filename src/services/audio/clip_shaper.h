#pragma once

#include <memory>

#include "services/audio/clip_converter.h"
#include "services/result.h"

namespace dp {

class AudioClip;

// How a pad's sound is shaped before it is played: all of it is worked into
// the samples once, off the audio thread, so a voice of a shaped sound costs
// the mixer what a plain one does.
struct ClipShape {
  double pitch = 0.0;  // semitones
  int pan = 0;         // -100 (left) … 100 (right)
  int startMs = 0;     // into the sound as recorded
  int endMs = 0;       // 0: to its end
  int decayMs = 0;     // after the start; 0: as recorded

  bool IsPlain() const { return pitch == 0.0 && pan == 0 && startMs == 0 && endMs == 0 && decayMs == 0; }
  bool HasCuts() const { return pan != 0 || startMs != 0 || endMs != 0 || decayMs != 0; }
  friend bool operator==(const ClipShape&, const ClipShape&) = default;
};

// Turns a decoded sound into the one a pad plays, in two steps:
//
// Pitched resamples the sound to the output's rate and its pitch in one pass
// of the program's resampler (playing it faster or slower is the same
// conversion with another source rate), so a pitched pad costs no more to
// prepare than a plain one; without a pitch it is the plain rate conversion.
//
// Cut then takes the part between start and end (in the sound's own time, as
// the pad dialog draws it) with 2 ms fades where it is cut, fades it out
// over kDecayFadeSeconds from decay on, and pans it with a constant-power law
// whose centre is the sound unchanged: a mono sound panned comes out stereo.
// It only copies and scales.
//
// Any thread but the audio thread.
class ClipShaper {
 public:
  static constexpr double kCutFadeSeconds = 0.002;
  static constexpr double kDecayFadeSeconds = 0.010;

  static Result<std::shared_ptr<const AudioClip>> Pitched(const std::shared_ptr<const AudioClip>& decoded,
                                                          int sampleRate, double pitch,
                                                          ClipConverter::Edges edges = ClipConverter::Edges::Silence);
  // pitch is the one Pitched was given: the cut points are in the sound's own
  // time and move with it. decay is left out when withDecay is false (a loop
  // pad's decay is its voice stopped, not its clip shortened).
  static Result<std::shared_ptr<const AudioClip>> Cut(const std::shared_ptr<const AudioClip>& pitched,
                                                      const ClipShape& shape, bool withDecay = true);
  // Both steps.
  static Result<std::shared_ptr<const AudioClip>> Shape(const std::shared_ptr<const AudioClip>& decoded, int sampleRate,
                                                        const ClipShape& shape,
                                                        ClipConverter::Edges edges = ClipConverter::Edges::Silence,
                                                        bool withDecay = true);
  // Left and right gains of pan; 1, 1 at the centre.
  static void PanGains(int pan, float& left, float& right);
};

}  // namespace dp
