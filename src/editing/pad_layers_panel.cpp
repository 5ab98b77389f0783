/*
 * Edits a working copy of a pad's layers, which Show fills and ApplyTo copies out; the sliders and
 * the list are views of that copy and of the chosen index. A user's slider move goes through
 * OnSliderChanged into the copy and is then written back to the controls without notifying. Adding
 * a layer is asynchronous: the target is fixed when the conversion is asked for, and the finished
 * file goes to the panel if it still shows that pad, otherwise to the kit's document.
 */
#include "editing/pad_layers_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>

#include "board/drum_item.h"
#include "board/json_data_ext.h"
#include "editing/pad_sound_replacer.h"
#include "kits/item_kit.h"
#include "platform/toast.h"
#include "services/device/device.h"
#include "services/device/file_picker.h"
#include "services/files/files.h"
#include "services/log/log.h"
#include "services/ui/slider.h"
#include "services/ui/text_label.h"

namespace dp {
namespace {

// The limit includes the dots: a name of 30 characters is shown as its first 21 followed by "...".
constexpr std::size_t kShownNameChars = 24;

std::string Fixed(double value, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// Hundredths: finer than a strength or a gain is told apart by ear, and the
// document stays short.
double Hundredths(float value) { return std::round(static_cast<double>(value) * 100) / 100; }

}  // namespace

// Start values are set before the listeners are attached and without notifying, so binding edits
// no layer.
void PadLayersPanel::Bind() {
  const auto range = [this](Control control, float low, float high, float value) {
    Slider* slider = sliders[control].Get();
    if (!slider) return;
    slider->SetRange(low, high);
    slider->SetValueWithoutNotify(value);
    // Strike belongs to no layer, so it gets no listener; PreviewStrength reads it when asked.
    if (control != Strike) slider->onValueChanged.AddListener([this, control](float) { OnSliderChanged(control); });
  };
  range(Min, 0, 1, 0);
  range(Max, 0, 1, 1);
  range(Gain, 0, kMaxGain, 1);
  range(Strike, 0, 1, 1);
}

// Forgets the kit and pad ids of an earlier ShowPadOf, so a late layer can't be written to the
// wrong kit.
void PadLayersPanel::Show(const JsonItemPad& pad, const std::string& kitFolder, const std::string& idWithGroup) {
  isShown_ = true;
  kit_ = {};
  padId_.clear();
  padGroup_.clear();
  layers_ = pad.layers;
  chosen_ = layers_.empty() ? -1 : 0;
  kitFolder_ = kitFolder;
  idWithGroup_ = idWithGroup;
  if (Slider* strike = sliders[Strike].Get()) strike->SetValueWithoutNotify(1);
  ShowChosen();
  ShowList();
}

void PadLayersPanel::ShowPadOf(const ItemKit& kit, const DrumItem& pad) {
  std::optional<JsonData> document = kit.GetDataKitJson();
  const JsonItemPad* entry = document ? JsonDataExt::GetPad(*document, pad.id(), pad.idGroup) : nullptr;
  const std::string id = pad.idWithGroup();
  const std::string sound = kit.GetAudioClipPath(id);
  // The sound's folder serves as the kit folder: "kits/a/snare.wav" gives "kits/a". Without a
  // slash it stays empty, and AddFromFile then does nothing.
  const std::size_t slash = sound.find_last_of('/');
  Show(entry ? *entry : JsonItemPad{}, slash == std::string::npos ? std::string() : sound.substr(0, slash), id);
  // These follow Show because Show clears them.
  kit_ = &kit;
  padId_ = pad.id();
  padGroup_ = pad.idGroup;
}

void PadLayersPanel::Hide() { isShown_ = false; }

void PadLayersPanel::ApplyTo(JsonItemPad& pad) const { pad.layers = layers_; }

float PadLayersPanel::PreviewStrength() const {
  const Slider* strike = sliders[Strike].Get();
  return strike ? std::clamp(strike->Value(), 0.0f, 1.0f) : 1.0f;
}

void PadLayersPanel::Choose(int step) {
  if (layers_.empty()) return;
  const int count = static_cast<int>(layers_.size());
  // Wraps at both ends. The remainder of a negative number is negative in C++, hence the added
  // count: with 3 layers, from 0 with step -1, -1 % 3 is -1, plus 3 is 2, the last layer.
  chosen_ = ((chosen_ + step) % count + count) % count;
  ShowChosen();
  ShowList();
}

void PadLayersPanel::OnClickAdd() {
  // Checked before the picker opens, so the user isn't asked for a file that can't be added.
  // AddFromFile checks again, as it can be called directly.
  if (layers_.size() >= JsonItemPad::kMaxLayers) {
    Toast::ShowText(kFullToast);
    return;
  }
  FilePicker& picker = FilePicker::Current();
  if (!picker.ReadyToPick()) return;
  // The same files as FROM DEVICE takes for a pad's own sound.
  const std::string types = Device::Instance().IsPreview() ? "wav" : "mp3,wav,ogg";
  // The panel may be gone by the time the picker answers, so the callback holds a weak handle
  // instead of this.
  WeakHandle<PadLayersPanel> self(this);
  picker.PickFile(types, [self](std::optional<std::string> path) {
    PadLayersPanel* panel = self.Get();
    if (!panel) return;
    if (!path) {
      Log::Info("Operation cancelled");
      return;
    }
    panel->AddFromFile(*path);
  });
}

void PadLayersPanel::AddFromFile(const std::string& source) {
  PadSoundReplacer* replacer = padSoundReplacer.Get();
  if (!replacer || kitFolder_.empty() || !Files::IsFile(source)) return;
  if (layers_.size() >= JsonItemPad::kMaxLayers) {
    Toast::ShowText(kFullToast);
    return;
  }
  // Everything the finished layer needs is copied now, because the panel's own fields may describe
  // another pad when the conversion ends.
  Target target{kit_, padId_, padGroup_, kitFolder_, idWithGroup_, NewFileName()};
  const std::string path = Files::Join(kitFolder_, target.name);
  WeakHandle<PadLayersPanel> self(this);
  replacer->ConvertTo(source, path, "layer of " + idWithGroup_, [self, target] {
    PadLayersPanel* panel = self.Get();
    if (panel && panel->IsShowing(target)) {
      panel->OnLayerWritten(target);
    } else {
      AddToDocument(target);
    }
  });
}

// A pad closed and opened again during the conversion counts as shown, since only the folder and
// the id are compared.
bool PadLayersPanel::IsShowing(const Target& target) const {
  return isShown_ && kitFolder_ == target.kitFolder && idWithGroup_ == target.idWithGroup;
}

// Static because it may run after the panel is destroyed; it works from the target alone.
void PadLayersPanel::AddToDocument(const Target& target) {
  // The dialog has written its layers already: this one joins them in the
  // document, or its file would lie in the kit folder unused.
  const std::string path = Files::Join(target.kitFolder, target.name);
  const ItemKit* kit = target.kit.Get();
  std::optional<JsonData> document = kit ? kit->GetDataKitJson() : std::nullopt;
  JsonItemPad* entry = document ? JsonDataExt::GetPad(*document, target.padId, target.group) : nullptr;
  // A missing kit, document or entry, a full pad and a failed save all end in the deletion below.
  if (entry && entry->layers.size() < JsonItemPad::kMaxLayers) {
    // The numbers are min, max and gain: every strength, at unchanged loudness.
    entry->layers.push_back({target.name, 0.0, 1.0, 1.0});
    if (Status saved = kit->SaveKitJson(document, "layer of " + target.idWithGroup); saved) {
      Log::Info("Layer " + target.name + " added to " + target.idWithGroup + " of its kit");
      return;
    }
  }
  Log::Warning("Layer " + path + " has no pad to go to, deleted");
  if (Status deleted = Files::Delete(path); !deleted) Log::Error(deleted.error().message);
}

void PadLayersPanel::OnLayerWritten(const Target& target) {
  const std::string& name = target.name;
  // Counted again because layers_ may have changed while the file was being converted.
  if (layers_.size() >= JsonItemPad::kMaxLayers) {
    Log::Warning("Layer " + Files::Join(kitFolder_, name) + " past the pad's " +
                 std::to_string(JsonItemPad::kMaxLayers) + " layers, deleted");
    if (Status deleted = Files::Delete(Files::Join(kitFolder_, name)); !deleted) Log::Error(deleted.error().message);
    return;
  }
  Log::Info("Layer " + name + " added to " + idWithGroup_);
  layers_.push_back({name, 0.0, 1.0, 1.0});
  chosen_ = static_cast<int>(layers_.size()) - 1;
  ShowChosen();
  ShowList();
}

void PadLayersPanel::RemoveChosen() {
  if (chosen_ < 0 || chosen_ >= static_cast<int>(layers_.size())) return;
  layers_.erase(layers_.begin() + chosen_);
  // Keeps the choice on the layer that moved into the gap, or on the new last one. Removing index
  // 2 of 3 gives min(2, 1) = 1; removing the only layer gives min(0, -1) = -1, which means none.
  chosen_ = std::min(chosen_, static_cast<int>(layers_.size()) - 1);
  ShowChosen();
  ShowList();
}

// Counts up from 1 to the first free name. RemoveChosen leaves files in the folder, so the number
// of a removed layer isn't used again while its file is there.
std::string PadLayersPanel::NewFileName() const {
  // Never a name a file of the folder or a layer already has: the user's
  // sounds are never written over.
  for (int n = 1;; ++n) {
    std::string name = idWithGroup_ + "_layer" + std::to_string(n) + ".wav";
    const bool isTaken =
        std::any_of(layers_.begin(), layers_.end(), [&name](const JsonPadLayer& layer) { return layer.sound == name; });
    if (!isTaken && !Files::Exists(Files::Join(kitFolder_, name))) return name;
  }
}

void PadLayersPanel::OnSliderChanged(Control control) {
  if (chosen_ < 0 || chosen_ >= static_cast<int>(layers_.size())) {
    // With no layer to edit, the moved slider is put back to its default.
    ShowChosen();
    return;
  }
  JsonPadLayer& layer = layers_[static_cast<std::size_t>(chosen_)];
  const Slider* slider = sliders[control].Get();
  if (!slider) return;
  const double value = Hundredths(slider->Value());
  // A range never turns inside out: the other end moves along.
  if (control == Min) {
    // Example: on a layer of 0.20 to 0.50, dragging Min to 0.70 makes it 0.70 to 0.70.
    layer.min = value;
    layer.max = std::max(layer.max, value);
  } else if (control == Max) {
    layer.max = value;
    layer.min = std::min(layer.min, value);
  } else if (control == Gain) {
    layer.gain = value;
  }
  // Writes the rounded value and a moved other end back to the sliders, without notifying, so this
  // method isn't entered again.
  ShowChosen();
  ShowList();
}

void PadLayersPanel::ShowChosen() {
  const bool has = chosen_ >= 0 && chosen_ < static_cast<int>(layers_.size());
  // Without a chosen layer the sliders show the values of a default JsonPadLayer.
  const JsonPadLayer shown = has ? layers_[static_cast<std::size_t>(chosen_)] : JsonPadLayer{};
  const auto set = [this](Control control, double value) {
    if (Slider* slider = sliders[control].Get()) slider->SetValueWithoutNotify(static_cast<float>(value));
  };
  set(Min, shown.min);
  set(Max, shown.max);
  set(Gain, shown.gain);
}

void PadLayersPanel::ShowList() {
  TextLabel* list = listText.Get();
  if (!list) return;
  if (layers_.empty()) {
    list->text = "No layers: every strike plays the pad's sound.\nADD a sound for a range of strike strength.";
    return;
  }
  const int count = static_cast<int>(layers_.size());
  // Puts the chosen row near the middle and stops at the ends. With 10 layers and 6 rows, choosing
  // index 5 starts at 2; index 9 would start at 6 but is held at 4, so the last six show. The
  // inner max keeps the upper bound from going below 0 for short lists, which std::clamp requires.
  const int first = std::clamp(chosen_ - kShownRows / 2, 0, std::max(0, count - kShownRows));
  std::string text;
  for (int i = first; i < std::min(count, first + kShownRows); ++i) {
    const JsonPadLayer& layer = layers_[static_cast<std::size_t>(i)];
    if (!text.empty()) text += "\n";
    // A long name is cut, so each layer keeps to its line.
    const std::string name =
        layer.sound.size() <= kShownNameChars ? layer.sound : layer.sound.substr(0, kShownNameChars - 3) + "...";
    text += (i == chosen_ ? "> " : "   ") + std::to_string(i + 1) + "  " + name + "  " + Fixed(layer.min, 2) + "-" +
            Fixed(layer.max, 2) + "  x" + Fixed(layer.gain, 2);
  }
  list->text = text;
}

std::string PadLayersPanel::ValueText(Control control) const {
  const Slider* slider = sliders[control].Get();
  const double value = slider ? slider->Value() : 0;
  // Handled before the check for a chosen layer, because the preview strength has a value even
  // without layers.
  if (control == Strike) return value >= 1 ? "full" : Fixed(value, 2);
  if (chosen_ < 0) return "-";
  return control == Gain ? "x" + Fixed(value, 2) : Fixed(value, 2);
}

void PadLayersPanel::Update() {
  for (int c = 0; c < kControls; ++c) {
    if (TextLabel* label = values[c].Get()) {
      std::string text = ValueText(static_cast<Control>(c));
      // The text is assigned only when it differs, so an unchanged label isn't touched.
      if (label->text != text) label->text = std::move(text);
    }
  }
}

}  // namespace dp
