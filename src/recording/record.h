#pragma once

// Keeps only what the board needs from the recording records until the recorder's own files exist.

#include <string>

namespace dp {

// One event of a recording: a pad touch, a pad stop or a group switch
// ("PADS_1", "PADS_2").
struct Record {
  float time = 0;
  std::string idDrum;
  bool isLoop = false;
  bool Play = true;

  friend bool operator==(const Record&, const Record&) = default;
};

}  // namespace dp
