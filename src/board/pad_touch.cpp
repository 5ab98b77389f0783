/*
 * Stamps strikes with the current mixer's clock, or with 0 while there is no current mixer.
 */
#include "board/pad_touch.h"

#include "services/audio/mixer.h"

namespace dp {

PadTouch PadTouch::Now(Source source, float strength) {
  return {.source = source, .strength = strength, .arrivalNs = NowNs()};
}

std::int64_t PadTouch::NowNs() {
  const Mixer* mixer = Mixer::Current();
  return mixer ? mixer->NowNs() : 0;
}

}  // namespace dp
