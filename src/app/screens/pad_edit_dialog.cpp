/*
 * Lays out the dialog that edits one pad and links it to the editing components. The left column
 * holds volume, label, loop, sound and MIDI controls; the right side is one area shared by the
 * skins, the shaping panel and the layers panel. The components sit on the dialog's own nodes and
 * receive pointers to the controls they use, while listeners pass clicks on to them. Opening and
 * closing run through the dialog controller, which is given three callbacks at the end, once the
 * controller's links are set.
 */
#include "app/screens/pad_edit_dialog.h"

#include <cmath>
#include <string>

#include "app/screen_layout.h"
#include "app/screens/dialog_layout.h"
#include "app/screens/pad_layers_view.h"
#include "app/screens/undo_buttons.h"
#include "board/board_edit_mode.h"
#include "board/board_pads.h"
#include "board/logic_drum_audio.h"
#include "editing/cut_point_drag.h"
#include "editing/dialog_edit_item_controller.h"
#include "editing/pad_layers_panel.h"
#include "editing/pad_midi_learn.h"
#include "editing/pad_shaping_panel.h"
#include "editing/pad_sound_replacer.h"
#include "kits/kit_controller.h"
#include "platform/packaged_content.h"
#include "services/ui/image_view.h"
#include "services/ui/rect_transform.h"
#include "services/ui/slider.h"
#include "services/ui/text_input.h"
#include "services/ui/text_label.h"
#include "shell/dialog_controller.h"

namespace dp {
namespace {

constexpr float kTrackWidth = 560;
constexpr std::size_t kLabelLimit = 12;
// Shows the slider's value as a percentage beside it.
class VolumePercent : public Component {
 public:
  WeakHandle<Slider> slider;
  WeakHandle<TextLabel> percent;

  // Polls the slider each frame, so the text also follows values set without a notification. The
  // cast drops the fraction: 79.6 is shown as "79%".
  void Update() override {
    if (Slider* source = slider.Get(); source && percent) {
      std::string shown = std::to_string(static_cast<int>(source->Value())) + "%";
      if (percent->text != shown) percent->text = std::move(shown);
    }
  }
};

// The box is 400 wide and its text left-aligned, so the text begins 200 to the left of the given
// position.
TextLabel& Caption(Node& panel, const char* text, Vec2 position) {
  TextLabel& label = AddLabel(AddBox(panel, "Caption", position, {400, 50}), text, 34, look::kDimText, true);
  label.alignment = TextAlignment::Left;
  return label;
}

constexpr int kWaveBars = 120;

// Shown in place of the skins: the waveform with its cut points, the shaping
// sliders and the layers.
PadShapingPanel& BuildShapingPanel(Node& panel) {
  Node& shape = AddBox(panel, "PanelShape", {380, -50}, {640, 660});
  shape.Add<ImageView>().color = look::kRow;
  auto& shaping = shape.Add<PadShapingPanel>();
  Node& wave = AddBox(shape, "Waveform", {0, 245}, {600, 130});
  wave.Add<ImageView>().color = look::kField;
  Node& bars = AddBox(wave, "Bars", {0, 0}, {600, 120});
  for (int i = 0; i < kWaveBars; ++i) {
    // Centres each bar in its own slot of 600 / 120 = 5 units: the first lies at 0.5 * 5 - 300 =
    // -297.5, the last at 297.5. Bars 3 wide leave gaps of 2. They start 2 high, a flat line until
    // the panel gives them heights.
    const float x = (static_cast<float>(i) + 0.5f) * 600.0f / kWaveBars - 300;
    AddBox(bars, "Bar", {x, 0}, {3, 2}).Add<ImageView>().color = look::kAccent;
  }
  shaping.waveform = &bars;
  // The markers begin on the two edges of the 600 wide waveform, which stands for a sound that is
  // not cut.
  Node& start = AddBox(wave, "CutStart", {-300, 0}, {4, 130});
  start.Add<ImageView>().color = look::kGreen;
  Node& end = AddBox(wave, "CutEnd", {300, 0}, {4, 130});
  end.Add<ImageView>().color = look::kRed;
  shaping.markerStart = &start;
  shaping.markerEnd = &end;
  // The control is the index into the panel's sliders and values, so the order of this table
  // decides just the order on screen, from y 140 down to -150 in steps of 58.
  const struct {
    PadShapingPanel::Control control;
    const char* name;
    const char* caption;
  } rows[] = {{PadShapingPanel::Start, "SliderStart", "Start"}, {PadShapingPanel::End, "SliderEnd", "End"},
              {PadShapingPanel::Decay, "SliderDecay", "Decay"}, {PadShapingPanel::Pitch, "SliderPitch", "Pitch"},
              {PadShapingPanel::Pan, "SliderPan", "Pan"},       {PadShapingPanel::Choke, "SliderChoke", "Choke"}};
  float y = 140;
  for (const auto& row : rows) {
    shaping.sliders[row.control] = &AddSliderRow(shape, row.name, row.caption, y, shaping.values[row.control]);
    y -= 58;
  }
  // Needs the Start and End sliders, so it has to come after the loop that creates them. Dragging
  // on the waveform then works on the same two sliders as the rows.
  auto& drag = wave.Add<CutPointDrag>();
  drag.start = shaping.sliders[PadShapingPanel::Start];
  drag.end = shaping.sliders[PadShapingPanel::End];
  // Bind takes no arguments and can use only what the fields hold, so it comes after the bars,
  // markers and sliders are linked.
  shaping.Bind();
  shape.SetActive(false);
  return shaping;
}

}  // namespace

// The controller and the listeners keep pointers or references to the objects passed in, so those
// must outlive the dialog's use.
DialogEditItemController& BuildPadEditDialog(Node& root, BoardPads& pads, BoardEditMode& editMode,
                                             LogicDrumAudio& audio, KitController& kits, DialogController& dialogs,
                                             PadSoundReplacer& replacer, KitUndoController& undo) {
  auto [dialog, panel] = AddDialog(root, "PadEditDialog", {1500, 820});
  auto& controller = dialog.Add<DialogEditItemController>();
  auto& looks = dialog.Add<VolumePercent>();
  controller.boardEditMode = &editMode;
  controller.boardPads = &pads;
  controller.kitController = &kits;
  controller.logicDrumAudio = &audio;
  controller.padSoundReplacer = &replacer;
  // Both fields take plain colours here, not images.
  controller.cekSprite = look::kGreen;
  controller.nocekSprite = look::kField;

  // Closes by way of the dialog controller and not by a direct call to the dialog, so it takes the
  // same path as any other request to close it.
  AddDialogHeader(panel, "").onClick.AddListener([&dialogs] { dialogs.ShowEditItemController(false); });
  // The header is made with an empty title, and the controller gets its label to fill in. After
  // the renaming, a search for "Title" in the panel no longer finds this node.
  if (Node* title = panel.FindChild("Title")) {
    title->SetName("txtTitile");
    controller.txtTitile = title->Get<TextLabel>();
  }

  // Left: volume, label, loop and the sound buttons.
  const float left = -700;
  // The panel is 1500 wide, so left = -700 lies 50 inside its left edge. The caption is 400 wide
  // and centred at left + 200, which makes it begin exactly at left; the track below spans -680 to
  // -120.
  Caption(panel, "Volume", {left + 200, 250});
  Node& track = AddBox(panel, "SliderVolume", {left + 20 + kTrackWidth / 2, 190}, {kTrackWidth, 56});
  track.Add<ImageView>().color = look::kField;
  Node& fill = AddBox(track, "Fill", {0, 0}, {kTrackWidth, 56});
  auto& fillRect = RectTransform::Of(fill);
  fillRect.anchor = fillRect.pivot = {0, 0.5f};
  fill.Add<ImageView>().color = look::kAccent;
  Node& handle = AddBox(track, "Handle", {0, 0}, {40, 90});
  handle.Add<ImageView>().color = look::kText;
  auto& slider = track.Add<Slider>();
  slider.SetRange(0, 100);
  slider.SetFill(fill);
  slider.SetHandle(handle);
  // The new value is dropped, since OnChangeVol takes no argument; the controller has the slider
  // itself in slideVolume.
  slider.onValueChanged.AddListener([&controller](float) { controller.OnChangeVol(); });
  Node& percent = AddBox(panel, "VolumePercent", {left + 660, 190}, {140, 60});
  looks.slider = &slider;
  looks.percent = &AddLabel(percent, "", 38, look::kText, true);
  controller.slideVolume = &slider;

  Caption(panel, "Label", {left + 200, 100});
  Node& field = AddBox(panel, "InputLabel", {left + 20 + kTrackWidth / 2, 40}, {kTrackWidth, 80});
  field.Add<ImageView>().color = look::kField;
  auto& input = field.Add<TextInput>();
  input.SetCharacterLimit(kLabelLimit);
  Node& text = AddBox(field, "Text", {0, 0}, {kTrackWidth - 24, 76});
  AddLabel(text, "", 40, look::kText, true).alignment = TextAlignment::Left;
  Node& placeholder = AddBox(field, "Placeholder", {0, 0}, {kTrackWidth - 24, 76});
  AddLabel(placeholder, "Pad label", 36, Color::FromBytes(110, 115, 140)).alignment = TextAlignment::Left;
  input.SetTextLabel(text);
  input.SetPlaceholder(placeholder);
  controller.inputText = &input;

  Button& loop = AddTextButton(panel, "btnLoopSound", {left + 190, -90}, {340, 90}, "LOOP", look::kBlue, 38);
  // Moves the word LOOP to the left to make room for the mark, which takes up 60 to 160 of a
  // button that ends at 170.
  if (Node* caption = loop.GetNode().FindChild("Label")) RectTransform::Of(*caption).localPosition = {-50, 0};
  Node& mark = AddBox(loop.GetNode(), "Mark", {110, 0}, {100, 60});
  mark.Add<ImageView>();
  AddLabel(mark, "", 30, look::kText, true);
  loop.onClick.AddListener([&controller] { controller.OnClickCekLoop(); });
  controller.btnLoopSound = &loop.GetNode();

  AddTextButton(panel, "btnPlayPad", {left + 540, -90}, {300, 90}, "PLAY", look::kGreen, 38)
      .onClick.AddListener([&controller] { controller.OnClickPlay(); });
  AddTextButton(panel, "btnChangeSound", {left + 190, -220}, {340, 100}, "SOUNDS", look::kAccent, 38)
      .onClick.AddListener([&dialogs] { dialogs.ShowChangeSoundKitDialog(true); });
  AddTextButton(panel, "btnLoadFromFolder", {left + 540, -220}, {300, 100}, "FROM DEVICE", look::kBlue, 34)
      .onClick.AddListener([&controller] { controller.OnClickLoadFromFolder(); });
  AddLabel(AddBox(panel, "Hint", {left + 365, -295}, {700, 40}), "MP3, WAV or OGG from the device", 26, look::kDimText);

  // LEARN: the next note of the controller plays this pad.
  auto& learn = dialog.Add<PadMidiLearn>();
  Button& learnButton = AddTextButton(panel, "btnLearn", {left + 120, -360}, {200, 70}, "LEARN", look::kBlue, 32);
  learnButton.onClick.AddListener([&learn] { learn.OnClickLearn(); });
  // LEARN tints and captions its own button: the component gets the button's image, its label and
  // the two colours to switch between.
  learn.learnTint = learnButton.GetNode().Get<ImageView>();
  if (Node* caption = learnButton.GetNode().FindChild("Label")) learn.learnCaption = caption->Get<TextLabel>();
  learn.idleColor = look::kBlue;
  learn.learningColor = look::kRed;
  TextLabel& notes = AddLabel(AddBox(panel, "lblMidiNotes", {left + 480, -360}, {500, 70}), "", 26, look::kText);
  notes.alignment = TextAlignment::Left;
  learn.notesText = &notes;
  controller.midiLearn = &learn;
  AddUndoButtons(panel, {10, 350}, {160, 350}, {140, 80}, undo);

  // Right: the chosen skin and the eight to choose from.
  Node& right = AddBox(panel, "PanelRight", {380, -50}, {640, 660});
  right.Add<ImageView>().color = look::kRow;
  Node& preview = AddBox(right, "ImageSkin", {0, 150}, {300, 300});
  preview.Add<ImageView>().preserveAspect = true;
  controller.imageSkin = &preview;
  Node& skins = AddBox(right, "PadsImage", {0, -150}, {600, 300});
  controller.padsImage = &skins;
  for (int i = 0; i < packaged::kSkinCount; ++i) {
    // Two rows of four, centred on the box. Index 5 gives column 1, so x = (1 - 1.5) * 145 =
    // -72.5, and the lower row at y = -75. Indexes from 4 on all share that row, so a ninth skin
    // would land on top of the fifth.
    const float x = (static_cast<float>(i % 4) - 1.5f) * 145;
    const float y = i < 4 ? 70 : -75;
    Node& skin = AddBox(skins, ("Skin" + std::to_string(i + 1)).c_str(), {x, y}, {130, 130});
    skin.Add<ImageView>().resource = packaged::SkinPath(i);
    // The index is captured by value because the loop variable is gone by the time of the click.
    // It counts from 0, while the node names count from 1.
    skin.Add<Button>().onClick.AddListener([&controller, i] { controller.OnClickPadsImage(i); });
  }

  // The shaping panel takes the skins' place while SHAPE is on.
  PadShapingPanel& shaping = BuildShapingPanel(panel);
  controller.shapingPanel = &shaping;
  Node& shapeNode = shaping.GetNode();
  // And the layers panel while LAYERS is on: one of the three at a time.
  PadLayersPanel& layers = BuildPadLayersPanel(panel, replacer);
  controller.layersPanel = &layers;
  Node& layersNode = layers.GetNode();
  // The new state comes from the panel's own active flag, so no separate flag can disagree with
  // it. With LAYERS open, a click here shows the shaping panel and hides the layers; a second
  // click brings the skins back.
  AddTextButton(panel, "btnShape", {360, 350}, {220, 80}, "SHAPE", look::kBlue, 34)
      .onClick.AddListener([&right, &shapeNode, &layersNode] {
        const bool showShape = !shapeNode.IsActiveSelf();
        shapeNode.SetActive(showShape);
        layersNode.SetActive(false);
        right.SetActive(!showShape);
      });
  // The mirror image of SHAPE. Both handlers must set all three nodes, or two panels would overlap
  // in the same place.
  AddTextButton(panel, "btnLayers", {-200, 350}, {220, 80}, "LAYERS", look::kBlue, 34)
      .onClick.AddListener([&right, &shapeNode, &layersNode] {
        const bool showLayers = !layersNode.IsActiveSelf();
        layersNode.SetActive(showLayers);
        shapeNode.SetActive(false);
        right.SetActive(!showLayers);
      });

  // In order: open, close, and whether it is shown. The callbacks refer to the controller, so they
  // must not be called once the dialog's node is destroyed.
  dialogs.dialogEditItemController = {[&controller] { controller.Open(); }, [&controller] { controller.Close(); },
                                      [&controller] { return controller.isShow; }};
  return controller;
}

}  // namespace dp
