#include "app/board_midi.h"

#include "board/pad_touch.h"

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
  // The velocity is the strike's strength; in edit mode the strike only
  // selects the pad, whose dialog shows the pad's own volume.
  pad->Strike({.source = PadTouch::Source::Midi,
               .strength = static_cast<float>(touch.velocity) / 127.0f,
               .arrivalNs = touch.arrivalNs});
}

}  // namespace dp
