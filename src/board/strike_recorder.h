#pragma once

#include <string>

#include "board/records.h"
#include "services/result.h"

namespace dp {

// What the board tells the performance recorder, which sits above it: pad
// touches and stops and group switches while a take runs, and the start and
// end of a take. The recorder implements it; the screen links the two.
// Main thread only.
class StrikeRecorder {
 public:
  virtual bool IsTakeRunning() const = 0;
  virtual void StartRecord() = 0;
  virtual void StopRecording() = 0;
  // Both are kept only while a take runs. strength: the touch's, 0 … 1 (1
  // for a group switch).
  virtual void AddDrumTouched(const std::string& id, bool isLoop, float strength) = 0;
  virtual void AddStopDrum(const std::string& id) = 0;
  // The take saved under id, for playback by message.
  virtual Result<Records> ReadTake(const std::string& id) const = 0;

 protected:
  ~StrikeRecorder() = default;
};

}  // namespace dp
