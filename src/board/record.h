#pragma once

#include <string>

namespace dp {

// One event of a recording: a pad touch, a pad stop or a group switch
// ("PADS_1", "PADS_2"). The fields are in the order of the recording file's
// keys. Plain data: any thread.
struct Record {
  // Seconds from the start of the recording.
  float time = 0;
  // The pad's combined id (pads_1_a0), or "PADS_1" / "PADS_2" for a switch.
  std::string idDrum;
  // A touch's loop flag at the time of the touch; false for stops and switches.
  bool isLoop = false;
  // True for a touch or a group switch, false for a stop.
  bool Play = true;
  // How hard the touch struck, 0 … 1 (see PadTouch); 1 for stops, switches
  // and every take recorded before strikes had a strength. The file holds
  // it only when it is less than full, so such takes keep their text.
  float strength = 1;

  friend bool operator==(const Record&, const Record&) = default;
};

}  // namespace dp
