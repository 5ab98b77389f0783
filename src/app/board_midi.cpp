#include "app/board_midi.h"

#include "services/audio/input_stamp.h"

namespace dp {

void BoardMidi::OnEnable() {
  if (listener_ != 0) return;
  listener_ = MidiPads::Instance().Listen([this](const MidiPadTouch& touch) { OnTouch(touch); });
}

void BoardMidi::RemoveListener() {
  if (listener_ != 0) MidiPads::Instance().RemoveListener(listener_);
  listener_ = 0;
}

DrumItem* BoardMidi::FindPad(const std::string& padId) const {
  DrumManager* drums = board.Get();
  if (!drums) return nullptr;
  const auto found = drums->drumList.find(padId);
  return found == drums->drumList.end() ? nullptr : found->second;
}

void BoardMidi::OnTouch(const MidiPadTouch& touch) {
  if (touch.note < 0 || touch.note >= static_cast<int>(held_.size())) return;
  auto& held = held_[static_cast<std::size_t>(touch.note)];
  if (!touch.isDown) {
    if (DrumItem* pad = held.Get()) pad->OnPointerUp();
    held.Reset();
    return;
  }
  DrumItem* pad = FindPad(touch.padId);
  if (!pad) return;
  held = pad;
  const InputStamp::Scope stamp(touch.arrivalNs);
  DrumManager* drums = board.Get();
  if (drums && drums->isEdit) {
    // In edit mode the touch selects the pad and the dialog shows its volume:
    // that must be the pad's own.
    pad->OnPointerDown();
    return;
  }
  // The touch plays at the pad gain; a softer note is the same touch at a
  // smaller pad volume for exactly this one call.
  const float volume = pad->volume;
  pad->volume = volume * static_cast<float>(touch.velocity) / 127.0f;
  pad->OnPointerDown();
  pad->volume = volume;
}

}  // namespace dp
