#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "board/json_item_pad.h"
#include "services/engine/component.h"
#include "services/engine/weak_handle.h"

namespace dp {

class DrumItem;
class ItemKit;
class PadSoundReplacer;
class Slider;
class TextLabel;

// The layers side of the pad edit dialog: the pad's layers listed with one
// of them chosen, the chosen one's strength range and gain on sliders, and
// the strength PLAY previews the pad at. ADD makes a file picked on the
// device a sound of the kit folder, converted as a pad's own sound is, and a
// new layer of the pad; REMOVE takes the chosen layer off the pad, leaving
// its file in the kit folder (another pad may play it, and the user's file
// is never lost to a tap). Show puts a pad's layers on the panel; ApplyTo
// writes them into a kit document entry (the dialog does it as it closes,
// and for PLAY's preview). An ADD whose conversion ends once the panel no
// longer shows its pad (the dialog closed, or moved on) is written straight
// into that pad's entry of its kit's document; with no such entry left, its
// file is deleted again.
//
// The screen hands it the controls; any of them may be missing. Main thread
// only.
class PadLayersPanel : public Component {
 public:
  enum Control { Min, Max, Gain, Strike, kControls };

  std::array<WeakHandle<Slider>, kControls> sliders;
  std::array<WeakHandle<TextLabel>, kControls> values;
  WeakHandle<TextLabel> listText;
  WeakHandle<PadSoundReplacer> padSoundReplacer;

  // As the pad player takes a layer's gain.
  static constexpr float kMaxGain = 4;
  // The list shows this many layers around the chosen one.
  static constexpr int kShownRows = 6;
  static constexpr const char* kFullToast = "A pad holds at most 16 layers";

  // Sets up the controls' ranges and follows their changes; called once the
  // screen has handed them.
  void Bind();
  // kitFolder: where the pad's sounds are and a new layer's file goes;
  // idWithGroup names the new files.
  void Show(const JsonItemPad& pad, const std::string& kitFolder, const std::string& idWithGroup);
  // Show with pad's entry of kit's document, in kit's folder.
  void ShowPadOf(const ItemKit& kit, const DrumItem& pad);
  // The dialog closed, its layers written: the panel shows no pad.
  void Hide();
  void ApplyTo(JsonItemPad& pad) const;
  // 0 … 1; full until the user sets it.
  float PreviewStrength() const;

  // step -1: the layer before the chosen one, 1: the one after.
  void Choose(int step);
  // Asks the device's file picker for the file of a new layer.
  void OnClickAdd();
  // Converts source into a new file of the kit folder and, once it is
  // written, adds it as a layer over every strength at full gain, chosen.
  void AddFromFile(const std::string& source);
  void RemoveChosen();

  const std::vector<JsonPadLayer>& Layers() const { return layers_; }
  // -1 without layers.
  int Chosen() const { return chosen_; }

  void Update() override;

 private:
  void OnSliderChanged(Control control);
  // Where an ADD's layer goes: the pad shown when it was asked for.
  struct Target {
    WeakHandle<const ItemKit> kit;
    std::string padId;
    std::string group;
    std::string kitFolder;
    std::string idWithGroup;
    std::string name;
  };
  bool IsShowing(const Target& target) const;
  void OnLayerWritten(const Target& target);
  static void AddToDocument(const Target& target);
  void ShowChosen();
  void ShowList();
  std::string NewFileName() const;
  std::string ValueText(Control control) const;

  std::vector<JsonPadLayer> layers_;
  int chosen_ = -1;
  std::string kitFolder_;
  std::string idWithGroup_;
  // The kit and pad of ShowPadOf; none after a bare Show.
  WeakHandle<const ItemKit> kit_;
  std::string padId_;
  std::string padGroup_;
  bool isShown_ = false;
};

}  // namespace dp
