#include "recording/record_controller.h"

#include "services/engine/engine.h"

namespace dp {

void RecordController::Update() {
  if (isRecording) timeRecording += static_cast<float>(Engine::Current().DeltaTime());
}

void RecordController::StartRecord() {
  isRecording = true;
  timeRecording = 0;
  listItemRecord.clear();
}

void RecordController::StopRecording() { isRecording = false; }

void RecordController::AddDrumTouched(const std::string& id, bool isLoop) {
  if (!isRecording) return;
  listItemRecord.push_back({timeRecording, id, isLoop, true});
}

void RecordController::AddStopDrum(const std::string& id) {
  if (!isRecording) return;
  listItemRecord.push_back({timeRecording, id, false, false});
}

}  // namespace dp
