#pragma once

// Keeps only what the board needs from the recorder until the full controller exists.

#include <string>
#include <vector>

#include "recording/record.h"
#include "services/engine/component.h"

namespace dp {

// The performance recorder: while it records, every pad touch, pad stop and
// group switch is kept with its time. Main thread only.
class RecordController : public Component {
 public:
  bool isRecording = false;
  float timeRecording = 0;
  std::vector<Record> listItemRecord;

  void Update() override;

  void StartRecord();
  // Ends the recording; its events stay readable until the next start.
  void StopRecording();
  // Both are kept only while recording.
  void AddDrumTouched(const std::string& id, bool isLoop);
  void AddStopDrum(const std::string& id);
};

}  // namespace dp
