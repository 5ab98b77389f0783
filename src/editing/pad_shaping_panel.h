#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "board/json_item_pad.h"
#include "services/engine/component.h"
#include "services/engine/weak_handle.h"

namespace dp {

class Node;
class Slider;
class TextLabel;

// The shaping side of the pad edit dialog: the sound's waveform with its
// start and end marked on it, and the start, end, decay, pitch, pan and choke
// controls, each with its value beside it, and the pad's layers listed. Show
// puts a pad's values on the controls and draws its sound; ApplyTo writes the
// controls' values into a kit document entry (the dialog does it as it
// closes, as it does the volume).
//
// The screen hands it the controls; any of them may be missing. The waveform
// node's children are its bars, left to right; the markers sit on a node of
// the waveform's width and centre. Main thread only.
class PadShapingPanel : public Component {
 public:
  enum Control { Start, End, Decay, Pitch, Pan, Choke, kControls };

  std::array<WeakHandle<Slider>, kControls> sliders;
  std::array<WeakHandle<TextLabel>, kControls> values;
  WeakHandle<Node> waveform;
  WeakHandle<Node> markerStart;
  WeakHandle<Node> markerEnd;
  WeakHandle<TextLabel> layersText;

  // Sets up the controls' ranges; called once the screen has handed them.
  void Bind();
  void Show(const JsonItemPad& pad, const std::string& soundPath);
  void ApplyTo(JsonItemPad& pad) const;
  // The waveform's bar heights, 0 … 1, as last drawn (tests).
  const std::vector<float>& Envelope() const { return envelope_; }
  double SoundMs() const { return soundMs_; }

  void Update() override;

 private:
  void Draw();
  void SetLength(double ms);
  std::string ValueText(Control control) const;

  std::vector<float> envelope_;
  double soundMs_ = 0;
  std::uint64_t showing_ = 0;
  std::vector<JsonPadLayer> layers_;
};

}  // namespace dp
