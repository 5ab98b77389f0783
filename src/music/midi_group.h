#pragma once

#include <string>

namespace dp {

// One MIDI pack of the MIDI tab. Plain data: any thread.
struct MidiGroup {
  std::string id;    // also the name of its pack button and of its folder
  std::string name;  // the title on its button
  std::string url;   // the archive's name under a MIDI mirror base address
  bool downloaded = false;
  std::string path;  // data folder + "/Midis/" + id + "/"
  bool locked = true;
};

}  // namespace dp
