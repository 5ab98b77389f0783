/*
 * Lays out the panel for a pad's layered sounds: a text list, buttons to step through, add and
 * remove layers, and four sliders. The view holds no state; the buttons call the panel component,
 * which has pointers to the list's label and the sliders. The panel starts hidden, and the dialog
 * that builds it decides when it is shown.
 */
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
namespace {}  // namespace

PadLayersPanel& BuildPadLayersPanel(Node& panel, PadSoundReplacer& replacer) {
  // The same place and size as the pad dialog's skins and shaping panels, which it replaces while
  // shown. Change all three together.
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

  // Choose takes a step relative to the present choice, -1 or 1, and not a layer's index.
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

  // The first three rows are 58 apart; the last follows after 84, which sets the strength for PLAY
  // apart from the layer's own values.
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
    layers.sliders[row.control] = &AddSliderRow(side, row.name, row.caption, row.y, layers.values[row.control]);
  // Comes after the loop, as Bind can reach the sliders only through the fields filled there.
  layers.Bind();
  side.SetActive(false);
  return layers;
}

}  // namespace dp
