#pragma once

#include <string>
#include <vector>

#include "board/records.h"
#include "editing/ffmpeg_command.h"
#include "services/result.h"

namespace dp {

// The metronome's click under a take in its WAV export, for a player who
// asked for it: the click and the accent written once into the export's
// folder as mono 16-bit WAV, and one mix input a beat from the take's start
// (its downbeat) to its end, at the take's tempo and placed as the live click
// was, the first beat of every bar the accent.
//
// Main thread (the export's); writes files synchronously.
class ClickMixInputs {
 public:
  static constexpr const char* kClickFile = "metronome_click.wav";
  static constexpr const char* kAccentFile = "metronome_accent.wav";
  static constexpr int kRate = 44100;

  // The inputs, or why the sounds could not be written (the path and the
  // system's reason).
  static Result<std::vector<ffmpeg_command::MixInput>> Build(const Records& take, int beatsPerBar, float volume,
                                                             const std::string& folder);
};

}  // namespace dp
