#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/media_player/music_decoder.h"

namespace dp {

// Standard MIDI files through FluidSynth with a General MIDI soundfont,
// rendered straight at the output rate. The song ends when FluidSynth's
// player is done (its last notes have rung out) or at kMaxSeconds.
//
// Threads: any single thread (the media player's decoding thread).
class MidiSynth : public MusicDecoder {
 public:
  // A MIDI file larger than this is not a song.
  static constexpr std::int64_t kMaxFileBytes = 8 << 20;
  // FluidSynth's default gain is quiet next to the pads.
  static constexpr double kGain = 0.6;

  ~MidiSynth() override;
  static Result<std::unique_ptr<MusicDecoder>> Open(const std::string& path, int outputRate,
                                                    const std::string& soundfontPath);
  Result<std::int64_t> Read(float* out, std::int64_t frames) override;

 private:
  struct Handles;
  MidiSynth();

  std::unique_ptr<Handles> handles_;
  std::int64_t framesOut_ = 0;
  std::int64_t maxFramesOut_ = 0;
};

}  // namespace dp
