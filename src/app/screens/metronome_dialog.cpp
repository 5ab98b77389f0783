/*
 * Builds the metronome's dialog, its toggle on the top bar and the count-in view. Data runs in a
 * circle: a control's listener calls a setter on the metronome, and a view component reads the
 * metronome back every frame and corrects whatever the controls show. The metronome is thus the
 * single holder of the values, and a change from elsewhere appears without any notification. The
 * views write to the controls without notifying, which keeps a refresh from turning into a new
 * command. Opening and closing go through the dialog's animator when it has one.
 */
#include "app/screens/metronome_dialog.h"

#include <cmath>
#include <string>

#include "app/screen_layout.h"
#include "app/screens/dialog_layout.h"
#include "recording/metronome.h"
#include "services/engine/weak_handle.h"
#include "services/ui/animator.h"
#include "services/ui/image_view.h"
#include "services/ui/long_press.h"
#include "services/ui/rect_transform.h"
#include "services/ui/slider.h"
#include "services/ui/text_label.h"
#include "services/ui/toggle.h"

namespace dp {
namespace {

constexpr float kTrackWidth = 560;

// Keeps the dialog's controls showing what the metronome holds, whoever
// changed it (the dialog, a key, the stored settings at start).
class MetronomeDialogView : public Component {
 public:
  WeakHandle<Metronome> metronome;
  WeakHandle<TextLabel> tempo;
  WeakHandle<TextLabel> beats;
  WeakHandle<Slider> tempoSlider;
  WeakHandle<Slider> volumeSlider;
  WeakHandle<Toggle> inExport;

  MetronomeDialogView() {
    // CloseMetronomeDialog only sets the animator's trigger and leaves the node active. The node
    // is hidden when this method is called by its name, so the name has to match the one the
    // caller uses.
    RegisterMethod("OnCloseComplete", [this] { GetNode().SetActive(false); });
  }

  // Refreshes at once on activation, so the dialog does not show old values until the next Update.
  void OnEnable() override { Show(); }
  void Update() override { Show(); }

 private:
  // Does nothing while the metronome is not linked yet or is already gone, and skips any control
  // whose handle is empty. The builder can therefore fill in the handles one after another.
  void Show() {
    const Metronome* source = metronome.Get();
    if (!source) return;
    SetText(tempo.Get(), std::to_string(source->bpm()) + " BPM");
    SetText(beats.Get(), std::to_string(source->beatsPerBar()));
    // The slider's listener calls SetBpm, so a notifying write would send the value straight back
    // to the metronome. If the metronome keeps another value than the slider sent, this moves the
    // slider to the kept one.
    if (Slider* slider = tempoSlider.Get(); slider && slider->Value() != static_cast<float>(source->bpm()))
      slider->SetValueWithoutNotify(static_cast<float>(source->bpm()));
    if (Slider* slider = volumeSlider.Get(); slider && slider->Value() != source->volume())
      slider->SetValueWithoutNotify(source->volume());
    if (Toggle* toggle = inExport.Get(); toggle && toggle->IsOn() != source->isInExport())
      toggle->SetIsOnWithoutNotify(source->isInExport());
  }
  // Runs every frame, so the label is written only when its text really differs.
  static void SetText(TextLabel* label, std::string text) {
    if (label && label->text != text) label->text = std::move(text);
  }
};

// The tempo on the top bar's toggle.
class MetronomeToggleView : public Component {
 public:
  WeakHandle<Metronome> metronome;
  WeakHandle<Toggle> toggle;
  WeakHandle<TextLabel> tempo;

  // Follows the metronome in the same way as the dialog's view: the on state is set without
  // notifying, so that the toggle's own listener does not call SetOn again.
  void Update() override {
    const Metronome* source = metronome.Get();
    if (!source) return;
    if (Toggle* shown = toggle.Get(); shown && shown->IsOn() != source->IsOn())
      shown->SetIsOnWithoutNotify(source->IsOn());
    std::string text = std::to_string(source->bpm());
    if (TextLabel* label = tempo.Get(); label && label->text != text) label->text = std::move(text);
  }
};

// Makes a slider with its fill and handle. The handle is 90 high on a 56 high track, so it stands
// out 17 units above and below.
Slider& AddTrack(Node& panel, const char* name, Vec2 position, float low, float high) {
  Node& node = AddBox(panel, name, position, {kTrackWidth, 56});
  node.Add<ImageView>().color = look::kField;
  Node& fill = AddBox(node, "Fill", {0, 0}, {kTrackWidth, 56});
  auto& fillRect = RectTransform::Of(fill);
  // Anchored and pivoted at the middle of the left edge, so a change of width moves only the
  // fill's right end.
  fillRect.anchor = fillRect.pivot = {0, 0.5f};
  fill.Add<ImageView>().color = look::kAccent;
  Node& handle = AddBox(node, "Handle", {0, 0}, {40, 90});
  handle.Add<ImageView>().color = look::kText;
  auto& slider = node.Add<Slider>();
  slider.SetRange(low, high);
  slider.SetFill(fill);
  slider.SetHandle(handle);
  return slider;
}

void AddCaption(Node& panel, const char* caption, float y) {
  AddLabel(AddBox(panel, "Caption", {-250, y}, {400, 60}), caption, 40, look::kText, true).alignment =
      TextAlignment::Left;
}

}  // namespace

Node& BuildMetronomeDialog(Node& root, Metronome& metronome) {
  auto [dialog, panel] = AddDialog(root, "MetronomeDialog", {1000, 760});
  auto& view = dialog.Add<MetronomeDialogView>();
  view.metronome = &metronome;
  // dialog is a structured binding, which a lambda cannot capture before C++20. The plain
  // reference names the same node and can be captured.
  Node& dialogNode = dialog;
  AddDialogHeader(panel, "Metronome").onClick.AddListener([&dialogNode] { CloseMetronomeDialog(dialogNode); });
  // The listeners copy this weak handle and look the metronome up at each click, so a control used
  // after the metronome is gone does nothing.
  WeakHandle<Metronome> clicks(&metronome);

  AddCaption(panel, "Tempo", 200);
  // The step starts from the metronome's present tempo, not from the label's text: at 120 the
  // button asks for 119. Limits are left to SetBpm.
  AddTextButton(panel, "btnTempoDown", {60, 200}, {90, 80}, "-", look::kBlue, 48).onClick.AddListener([clicks] {
    if (Metronome* m = clicks.Get()) m->SetBpm(m->bpm() - 1);
  });
  view.tempo = &AddLabel(AddBox(panel, "lblTempo", {230, 200}, {230, 70}), "", 44, look::kText, true);
  AddTextButton(panel, "btnTempoUp", {400, 200}, {90, 80}, "+", look::kBlue, 48).onClick.AddListener([clicks] {
    if (Metronome* m = clicks.Get()) m->SetBpm(m->bpm() + 1);
  });
  Slider& tempo = AddTrack(panel, "sliderTempo", {80, 100}, 40, 240);
  tempo.SetWholeNumbers(true);
  tempo.onValueChanged.AddListener([clicks](float value) {
    // SetBpm takes an integer, and rounding keeps a float just below a whole number from losing a
    // beat: 119.99 gives 120, where a bare cast would give 119.
    if (Metronome* m = clicks.Get()) m->SetBpm(static_cast<int>(std::lround(value)));
  });
  view.tempoSlider = &tempo;

  AddCaption(panel, "Beats a bar", -20);
  AddTextButton(panel, "btnBeatsDown", {60, -20}, {90, 80}, "-", look::kBlue, 48).onClick.AddListener([clicks] {
    if (Metronome* m = clicks.Get()) m->SetBeatsPerBar(m->beatsPerBar() - 1);
  });
  view.beats = &AddLabel(AddBox(panel, "lblBeats", {230, -20}, {230, 70}), "", 44, look::kText, true);
  AddTextButton(panel, "btnBeatsUp", {400, -20}, {90, 80}, "+", look::kBlue, 48).onClick.AddListener([clicks] {
    if (Metronome* m = clicks.Get()) m->SetBeatsPerBar(m->beatsPerBar() + 1);
  });

  AddCaption(panel, "Click volume", -140);
  // The volume runs from 0 to 1 and is passed on as it is, without whole numbers or rounding.
  Slider& volume = AddTrack(panel, "sliderClickVolume", {80, -210}, 0, 1);
  volume.onValueChanged.AddListener([clicks](float value) {
    if (Metronome* m = clicks.Get()) m->SetVolume(value);
  });
  view.volumeSlider = &volume;

  Node& exportNode = AddBox(panel, "tglClickInExport", {0, -310}, {840, 80});
  exportNode.Add<ImageView>().color = look::kRow;
  Node& box = AddBox(exportNode, "Box", {-380, 0}, {56, 56});
  box.Add<ImageView>().color = look::kField;
  Node& mark = AddBox(box, "Mark", {0, 0}, {36, 36});
  mark.Add<ImageView>().color = look::kAccent;
  AddLabel(AddBox(exportNode, "Label", {40, 0}, {720, 70}), "Put the click into the WAV export", 36, look::kText)
      .alignment = TextAlignment::Left;
  auto& inExport = exportNode.Add<Toggle>();
  // The toggle sits on the whole row, so a click on the text counts too, and the small mark inside
  // the box shows the state.
  inExport.SetCheckmark(mark);
  inExport.onValueChanged.AddListener([clicks](bool on) {
    if (Metronome* m = clicks.Get()) m->SetInExport(on);
  });
  view.inExport = &inExport;
  return dialog;
}

void OpenMetronomeDialog(Node& dialog) {
  // Activate before setting the trigger, so that the animator belongs to an active node when it is
  // told to open. Without an animator the dialog simply appears.
  dialog.SetActive(true);
  if (Animator* animator = dialog.Get<Animator>()) animator->SetTrigger("Open");
}

void CloseMetronomeDialog(Node& dialog) {
  // A hidden dialog is left alone; otherwise a Close trigger would be set on an animator that is
  // not showing anything.
  if (!dialog.IsActiveSelf()) return;
  if (Animator* animator = dialog.Get<Animator>()) animator->SetTrigger("Close");
}

Toggle& AddMetronomeToggle(Node& bar, Vec2 position, Vec2 size, Metronome& metronome, Node& dialog) {
  Node& node = AddBox(bar, "btnMetronome", position, size);
  node.Add<ImageView>().color = Color::FromBytes(50, 54, 78);
  // The checkmark is as large as the button itself, so switching it on changes the colour of the
  // whole face and not of a small mark.
  Node& on = AddBox(node, "On", {0, 0}, size);
  on.Add<ImageView>().color = Color::FromBytes(200, 150, 30);
  AddLabel(AddBox(node, "Label", {0, 18}, {size.x, 44}), "CLICK", 28, {1, 1, 1, 1}, true);
  auto& view = node.Add<MetronomeToggleView>();
  view.tempo = &AddLabel(AddBox(node, "lblTempo", {0, -24}, {size.x, 40}), "", 28, {1, 1, 1, 1});
  auto& toggle = node.Add<Toggle>();
  toggle.SetCheckmark(on);
  view.metronome = &metronome;
  view.toggle = &toggle;
  WeakHandle<Metronome> clicks(&metronome);
  toggle.onValueChanged.AddListener([clicks](bool isOn) {
    if (Metronome* m = clicks.Get()) m->SetOn(isOn);
  });
  Node& dialogNode = dialog;
  node.Add<LongPress>().onLongPress.AddListener([&dialogNode] { OpenMetronomeDialog(dialogNode); });
  return toggle;
}

// beat is an output: it is pointed at the label inside the new view, so the caller's pointer is
// good only as long as that view exists. The text "1" stands there until the caller writes another
// beat.
Node& AddCountInView(Node& root, TextLabel*& beat) {
  Node& view = AddBox(root, "CountIn", {0, -66}, {520, 420});
  view.Add<ImageView>().color = Color::FromBytes(10, 12, 20, 245);
  AddLabel(AddBox(view, "Caption", {0, 150}, {500, 70}), "Count-in", 44, look::kDimText, true);
  beat = &AddLabel(AddBox(view, "Beat", {0, -30}, {500, 280}), "1", 240, look::kBalloon, true);
  view.SetActive(false);
  return view;
}

}  // namespace dp
