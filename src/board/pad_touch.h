#pragma once

#include <cstdint>

namespace dp {

// One strike of a pad, whatever struck it: how hard and when. Every input
// road (a finger or the mouse, a key, a MIDI note, the automation script, a
// take played back) builds one and hands it to DrumItem::Strike, so what a
// strike does is decided in one place. Plain data: any thread.
struct PadTouch {
  enum class Source { Pointer, Key, Midi, Take };

  Source source = Source::Pointer;
  // 0 … 1: the pad's gain is scaled by it (1 is the pad at its own volume).
  float strength = 1;
  // When the strike arrived, on the mixer's clock: its sound is heard the
  // mixer's fixed delay after this, however late the strike was handled.
  std::int64_t arrivalNs = 0;

  // A strike arriving now at strength (a key, a take, an unstamped touch).
  static PadTouch Now(Source source, float strength = 1);
  // Now on the mixer's clock; 0 without a mixer (nothing sounds then anyway).
  static std::int64_t NowNs();
};

}  // namespace dp
