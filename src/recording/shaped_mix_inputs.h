#pragma once

#include <string>
#include <vector>

#include "board/json_data.h"
#include "editing/ffmpeg_command.h"

namespace dp {

// The export's mix inputs for a take's strikes on a kit whose pads may be
// shaped, so the exported take sounds like it was played. A pad without
// shaping is mixed from its own file as it always was. A shaped pad's sound
// is worked once per sound file (pitch, start, end and decay, see
// ClipShaper) into a mono 16-bit WAV in the scratch folder; a strike plays at
// the strength the take recorded, which scales its level and chooses a
// layered pad's layer as live playback does (the last layer whose range holds
// it, the layers of one range in turn, the pad's own sound when none does);
// and a strike of a pad with a choke number ends the sounding strike
// of another pad of that number (a short fade, in a copy of its sound made
// for that strike). The export is mono: pan is not heard in it.
//
// Main thread (the export's); decodes and writes files synchronously.
class ShapedMixInputs {
 public:
  struct Strike {
    std::string id;    // combined pad id
    std::string file;  // the pad's own sound
    float volume = 1;  // the mix volume of the pad
    float seconds = 0;
    float strength = 1;  // 0 … 1, as recorded
  };

  // document: the kit's, or nullptr (no shaping); folder: where the shaped
  // sounds go, emptied by the caller before each export.
  static std::vector<ffmpeg_command::MixInput> Build(const std::vector<Strike>& strikes, const JsonData* document,
                                                     const std::string& folder);
};

}  // namespace dp
