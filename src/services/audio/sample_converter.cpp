/*
 * Chains decode, resample and write, returning at the first failure, so target is not touched
 * until a converted clip exists.
 */
#include "services/audio/sample_converter.h"

#include "services/audio/audio_clip.h"
#include "services/audio/clip_converter.h"
#include "services/audio/wav_encoder.h"

namespace dp {

Status SampleConverter::ToKitWav(const std::string& source, const std::string& target) {
  auto clip = AudioClip::Decode(source, AudioClip::Type::AnySample);
  if (!clip) return std::unexpected(clip.error());
  auto converted = ClipConverter::ToRate(*clip, kRate);
  // ToRate is passed only the clip and the rate, so the source path is put before its message
  // here.
  if (!converted) return Fail(source + ": " + converted.error().message);
  return WavEncoder::Write(**converted, target);
}

}  // namespace dp
