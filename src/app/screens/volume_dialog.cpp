/*
 * Builds the volume dialog from two slider rows and a header whose click hides it again. A slider
 * change reaches the dialog controller through onValueChanged; the listeners drop the new value
 * and just tell the controller which of the two has changed. The percentages do not hang on that
 * event: a small component on the slider's node reads the slider at each update. The listeners
 * hold the dialog controller by reference, so it must outlive the sliders and the header.
 */
#include "app/screens/volume_dialog.h"

#include <cmath>
#include <string>

#include "app/screen_layout.h"
#include "app/screens/dialog_layout.h"
#include "board/board_edit_mode.h"
#include "kits/kit_controller.h"
#include "services/ui/image_view.h"
#include "services/ui/rect_transform.h"
#include "services/ui/slider.h"
#include "services/ui/text_label.h"
#include "shell/change_vol_setting_controller.h"
#include "shell/dialog_controller.h"

namespace dp {
namespace {

constexpr float kTrackWidth = 700;

// The percentage beside a slider, also when the slider is set from the store.
class SliderPercent : public Component {
 public:
  WeakHandle<Slider> slider;
  WeakHandle<TextLabel> label;
  void Update() override {
    const Slider* source = slider.Get();
    TextLabel* text = label.Get();
    if (!source || !text) return;
    // Rounded, not cut off: 0.456 shows as "46%".
    std::string shown = std::to_string(static_cast<int>(std::lround(source->Value() * 100))) + "%";
    // The label is written to just when the text differs, so a resting slider leaves it untouched.
    if (text->text != shown) text->text = std::move(shown);
  }
};

Slider& AddVolume(Node& panel, const char* name, const char* caption, float y) {
  AddLabel(AddBox(panel, "Caption", {-210, y + 70}, {400, 60}), caption, 40, look::kText, true).alignment =
      TextAlignment::Left;
  Node& node = AddBox(panel, name, {-60, y}, {kTrackWidth, 56});
  node.Add<ImageView>().color = look::kField;
  Node& fill = AddBox(node, "Fill", {0, 0}, {kTrackWidth, 56});
  auto& fillRect = RectTransform::Of(fill);
  // Anchor and pivot share the left edge, so a change of width moves the right end of the fill.
  fillRect.anchor = fillRect.pivot = {0, 0.5f};
  fill.Add<ImageView>().color = look::kAccent;
  Node& handle = AddBox(node, "Handle", {0, 0}, {40, 90});
  handle.Add<ImageView>().color = look::kText;
  auto& slider = node.Add<Slider>();
  slider.SetRange(0, 1);
  slider.SetFill(fill);
  slider.SetHandle(handle);
  Node& percent = AddBox(panel, (std::string(name) + "Percent").c_str(), {390, y}, {160, 60});
  // Sits on the slider's node, while the label it writes to is in a box of its own beside the
  // track.
  auto& shown = node.Add<SliderPercent>();
  shown.slider = &slider;
  shown.label = &AddLabel(percent, "", 40, look::kText, true);
  return slider;
}

}  // namespace

ChangeVolSettingController& BuildVolumeDialog(Node& root, DialogController& dialogs, BoardEditMode& editMode) {
  auto [dialog, panel] = AddDialog(root, "VolumeDialog", {1000, 640}, "Show");
  auto& volume = dialog.Add<ChangeVolSettingController>();
  volume.boardEditMode = &editMode;
  AddDialogHeader(panel, "Volume").onClick.AddListener([&dialogs] { dialogs.ShowSettingVolume(false); });
  volume.sliderMusic = &AddVolume(panel, "VolumeMusic", "Music", 90);
  // Added after AddVolume has set the range, so that setup cannot reach the dialog controller.
  volume.sliderMusic->onValueChanged.AddListener([&dialogs](float) { dialogs.OnChangeVolMusic(); });
  volume.sliderDrum = &AddVolume(panel, "VolumeDrum", "Drums", -150);
  volume.sliderDrum->onValueChanged.AddListener([&dialogs](float) { dialogs.OnChangeVolDrum(); });
  return volume;
}

}  // namespace dp
