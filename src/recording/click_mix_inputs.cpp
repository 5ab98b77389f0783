/*
 * Writes the two click sounds to the export folder, then lists one delayed mix input per beat
 * until the take ends. Every input refers to one of those two files, so they must stay in place
 * until the mix has run.
 */
#include "recording/click_mix_inputs.h"

#include <algorithm>
#include <cmath>

#include "services/audio/click_track.h"
#include "services/audio/wav_encoder.h"

namespace dp {

Result<std::vector<ffmpeg_command::MixInput>> ClickMixInputs::Build(const Records& take, int beatsPerBar, float volume,
                                                                    const std::string& folder) {
  const std::string click = folder + kClickFile;
  const std::string accent = folder + kAccentFile;
  for (const auto& [path, isAccent] : {std::pair{click, false}, std::pair{accent, true}}) {
    const std::vector<float> sound = ClickTrack::MakeClick(kRate, isAccent);
    if (auto written = WavEncoder::Write(sound.data(), static_cast<std::int64_t>(sound.size()), 1, kRate, path);
        !written)
      return Fail("Metronome click for the export: " + written.error().message);
  }
  const int bpm = static_cast<int>(std::lround(take.BpmOrDefault()));
  const int beats = std::clamp(beatsPerBar, ClickTrack::kMinBeatsPerBar, ClickTrack::kMaxBeatsPerBar);
  const std::string gain = ffmpeg_command::FormatNumber(std::clamp(volume, 0.0f, 1.0f));
  // Take length in samples, the unit beat offsets use, so both compare exactly.
  const auto end = static_cast<std::int64_t>(std::llround(static_cast<double>(take.timeLength) * kRate));
  std::vector<ffmpeg_command::MixInput> inputs;
  for (std::int64_t beat = 0;; ++beat) {
    const std::int64_t at = ClickTrack::BeatOffset(beat, bpm, kRate);
    // A beat exactly at the end is left out: with beats 22050 samples apart, a 2 s take (end
    // 88200) gets beats 0 to 3.
    if (at >= end) break;
    inputs.push_back({beat % beats == 0 ? accent : click, gain,
                      ffmpeg_command::FormatMilliseconds(static_cast<double>(at) * 1000.0 / kRate)});
  }
  return inputs;
}

}  // namespace dp
