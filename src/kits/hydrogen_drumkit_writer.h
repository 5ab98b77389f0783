#pragma once

#include <string>

#include "board/json_data.h"
#include "services/result.h"

namespace dp {

// A kit of ours as a drumkit folder other drum programs read: "drumkit.xml"
// in the newer form (valid against the drumkit schema those programs ship)
// and the kit's sound files beside it. Every pad with a sound becomes an
// instrument, group 1 a0 … c4, then group 2: its label the name, its
// volume, pan and pitch as they are, its choke number the mute group, its
// layers (or its own sound for every strength) the instrument's layers.
// What the format has no place for (cut points, decay, loops, skins) stays
// behind; a pad whose sound file is missing is left out.
//
// Any thread but the audio thread (it copies files).
class HydrogenDrumkitWriter {
 public:
  static constexpr const char* kNameSpace = "http://www.hydrogen-music.org/drumkit";

  // The document for the kit folder kitFolder (ending with "/").
  static std::string ToXml(const JsonData& document, const std::string& kitFolder);
  // Writes target (created, ending with "/") from the kit in kitFolder.
  static Status WriteFolder(const JsonData& document, const std::string& kitFolder, const std::string& target);
};

}  // namespace dp
