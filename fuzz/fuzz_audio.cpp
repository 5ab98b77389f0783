// The audio decoder over any bytes: no crash, no sanitizer report, and no
// input that keeps it running (the runner gives each input a time limit, so
// a hang is a finding). What it accepts is whole frames within the caps.
// FLAC and AIFF inputs are decoded as the samples of a drumkit too.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>

#include "services/audio/audio_clip.h"
#include "services/log/log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  dp::Log::SetQuiet(true);
  return 0;
}

namespace {

void Check(const dp::Result<std::shared_ptr<const dp::AudioClip>>& clip) {
  if (!clip) return;
  const dp::AudioClip& sound = **clip;
  if (sound.channels() < 1 || sound.channels() > dp::AudioClip::kMaxChannels) std::abort();
  if (sound.samples().size() % static_cast<std::size_t>(sound.channels()) != 0) std::abort();
  if (sound.frames() <= 0 || sound.seconds() > dp::AudioClip::kMaxSeconds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Check(dp::AudioClip::DecodeBytes(std::span(data, size), "fuzz input"));
  // The samples of other programs' kits: FLAC and AIFF besides.
  const bool isLossless = size >= 12 && (std::memcmp(data, "fLaC", 4) == 0 || std::memcmp(data, "FORM", 4) == 0);
  if (isLossless)
    Check(dp::AudioClip::DecodeBytes(std::span(data, size), "fuzz input", dp::AudioClip::Type::AnySample));
  return 0;
}
