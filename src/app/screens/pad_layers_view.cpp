#include "app/screens/pad_layers_view.h"

#include "app/screen_layout.h"
#include "app/screens/dialog_layout.h"
#include "editing/pad_layers_panel.h"
#include "editing/pad_sound_replacer.h"
#include "services/ui/image_view.h"
#include "services/ui/rect_transform.h"
#include "services/ui/slider.h"
#include "services/ui/text_label.h"

namespace dp {
namespace {

// A slider of the panel with its caption at the left and its value at the right.
Slider& LayerRow(Node& panel, const char* name, const char* caption, float y, WeakHandle<TextLabel>& value) {
  constexpr float kWidth = 330;
  TextLabel& label = AddLabel(AddBox(panel, "Caption", {-215, y}, {180, 46}), caption, 30, look::kDimText, true);
  label.alignment = TextAlignment::Left;
  Node& track = AddBox(panel, name, {45, y}, {kWidth, 36});
  track.Add<ImageView>().color = look::kField;
  Node& fill = AddBox(track, "Fill", {0, 0}, {kWidth, 36});
  auto& fillRect = RectTransform::Of(fill);
  fillRect.anchor = fillRect.pivot = {0, 0.5f};
  fill.Add<ImageView>().color = look::kBlue;
  Node& handle = AddBox(track, "Handle", {0, 0}, {26, 60});
  handle.Add<ImageView>().color = look::kText;
  auto& slider = track.Add<Slider>();
  slider.SetFill(fill);
  slider.SetHandle(handle);
  value = &AddLabel(AddBox(panel, "Value", {270, y}, {130, 46}), "", 26, look::kText, true);
  return slider;
}

}  // namespace

PadLayersPanel& BuildPadLayersPanel(Node& panel, PadSoundReplacer& replacer) {
  Node& side = AddBox(panel, "PanelLayers", {380, -50}, {640, 660});
  side.Add<ImageView>().color = look::kRow;
  auto& layers = side.Add<PadLayersPanel>();
  layers.padSoundReplacer = &replacer;

  TextLabel& title =
      AddLabel(AddBox(side, "Caption", {0, 290}, {600, 46}), "Sounds by strike strength", 30, look::kDimText, true);
  title.alignment = TextAlignment::Left;
  Node& listBox = AddBox(side, "LayerList", {0, 160}, {600, 200});
  listBox.Add<ImageView>().color = look::kField;
  TextLabel& list = AddLabel(AddBox(listBox, "Text", {0, 0}, {580, 184}), "", 24, look::kText);
  list.alignment = TextAlignment::TopLeft;
  layers.listText = &list;

  AddTextButton(side, "btnLayerPrevious", {-255, 15}, {90, 70}, "<", look::kBlue, 36).onClick.AddListener([&layers] {
    layers.Choose(-1);
  });
  AddTextButton(side, "btnLayerNext", {-155, 15}, {90, 70}, ">", look::kBlue, 36).onClick.AddListener([&layers] {
    layers.Choose(1);
  });
  AddTextButton(side, "btnLayerAdd", {15, 15}, {210, 70}, "ADD", look::kGreen, 32).onClick.AddListener([&layers] {
    layers.OnClickAdd();
  });
  AddTextButton(side, "btnLayerRemove", {215, 15}, {170, 70}, "REMOVE", look::kRed, 28).onClick.AddListener([&layers] {
    layers.RemoveChosen();
  });

  const struct {
    PadLayersPanel::Control control;
    const char* name;
    const char* caption;
    float y;
  } rows[] = {{PadLayersPanel::Min, "SliderLayerMin", "From", -75},
              {PadLayersPanel::Max, "SliderLayerMax", "To", -133},
              {PadLayersPanel::Gain, "SliderLayerGain", "Gain", -191},
              {PadLayersPanel::Strike, "SliderPreviewStrength", "PLAY at", -275}};
  for (const auto& row : rows)
    layers.sliders[row.control] = &LayerRow(side, row.name, row.caption, row.y, layers.values[row.control]);
  layers.Bind();
  side.SetActive(false);
  return layers;
}

}  // namespace dp
