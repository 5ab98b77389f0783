// The audio decoder over any bytes: no crash, no sanitizer report, and no
// input that keeps it running (the runner gives each input a time limit, so
// a hang is a finding). What it accepts is whole frames within the caps.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "services/audio/audio_clip.h"
#include "services/log/log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  dp::Log::SetQuiet(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto clip = dp::AudioClip::DecodeBytes(std::span(data, size), "fuzz input");
  if (!clip) return 0;
  const dp::AudioClip& sound = **clip;
  if (sound.channels() < 1 || sound.channels() > dp::AudioClip::kMaxChannels) std::abort();
  if (sound.samples().size() % static_cast<std::size_t>(sound.channels()) != 0) std::abort();
  if (sound.frames() <= 0 || sound.seconds() > dp::AudioClip::kMaxSeconds) std::abort();
  return 0;
}
