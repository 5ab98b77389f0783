/*
 * Maps a pad's shaping values to sliders and back, and draws the sound's waveform with its cut
 * points. Show fills the sliders at once over a provisional length, then loads the clip; when it
 * arrives, the peaks go into envelope_, the real length replaces the provisional one and Draw
 * sizes the bars. ApplyTo reads the sliders back into a pad entry, and Update keeps the labels and
 * markers in step with them.
 */
#include "editing/pad_shaping_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "services/audio/audio_clip.h"
#include "services/engine/node.h"
#include "services/ui/rect_transform.h"
#include "services/ui/slider.h"
#include "services/ui/text_label.h"

namespace dp {
namespace {

// Until a sound is drawn the cut points range over ten seconds.
constexpr double kDefaultMs = 10'000;
constexpr float kMaxDecayMs = 5'000;

std::string Fixed(double value, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

}  // namespace

void PadShapingPanel::Bind() {
  const auto range = [this](Control control, float low, float high, bool whole) {
    if (Slider* slider = sliders[control].Get()) {
      slider->SetRange(low, high);
      slider->SetWholeNumbers(whole);
    }
  };
  // Gives Start and End their range and whole steps, which is why only the other controls are set
  // up below.
  SetLength(kDefaultMs);
  range(Decay, 0, kMaxDecayMs, true);
  range(Pitch, -JsonItemPad::kMaxPitch, JsonItemPad::kMaxPitch, false);
  range(Pan, -JsonItemPad::kMaxPan, JsonItemPad::kMaxPan, true);
  range(Choke, 0, JsonItemPad::kMaxChoke, true);
}

// Also the scale of the markers in Update. A cut point past the new length is pulled in: with End
// at 8000 and a length of 3000 it becomes 3000.
void PadShapingPanel::SetLength(double ms) {
  soundMs_ = ms;
  for (Control control : {Start, End}) {
    if (Slider* slider = sliders[control].Get()) {
      const float value = slider->Value();
      slider->SetRange(0, static_cast<float>(ms));
      slider->SetWholeNumbers(true);
      slider->SetValueWithoutNotify(std::min(value, static_cast<float>(ms)));
    }
  }
}

void PadShapingPanel::Show(const JsonItemPad& pad, const std::string& soundPath) {
  const auto set = [this](Control control, double value) {
    if (Slider* slider = sliders[control].Get()) slider->SetValueWithoutNotify(static_cast<float>(value));
  };
  // Widened to the stored cut points so that none is cut off before the real length is known: an
  // endMs of 12000 gives a range of 12000, not 10000.
  SetLength(std::max({kDefaultMs, double(pad.startMs), double(pad.endMs)}));
  set(Start, pad.startMs);
  set(End, pad.endMs);
  set(Decay, pad.decayMs);
  set(Pitch, pad.pitch);
  set(Pan, pad.pan);
  set(Choke, pad.choke);
  layers_ = pad.layers;
  if (TextLabel* list = layersText.Get()) {
    std::string text = layers_.empty() ? "No layers: every strike plays the pad's sound" : "";
    for (const JsonPadLayer& layer : layers_) {
      if (!text.empty()) text += "\n";
      text += layer.sound + "   " + Fixed(layer.min, 2) + " - " + Fixed(layer.max, 2) + "   x" + Fixed(layer.gain, 2);
    }
    list->text = text;
  }
  // With no peaks, Draw gives the bars their least height, so the previous pad's waveform doesn't
  // linger during loading.
  envelope_.clear();
  Draw();
  // The waveform arrives once the sound is decoded; a later Show wins.
  const std::uint64_t request = ++showing_;
  WeakHandle<PadShapingPanel> self(this);
  AudioClip::Load(
      soundPath,
      [self, request, startMs = pad.startMs, endMs = pad.endMs](Result<std::shared_ptr<const AudioClip>> clip) {
        PadShapingPanel* panel = self.Get();
        // After a failed load the flat waveform and the provisional length remain.
        if (!panel || request != panel->showing_ || !clip) return;
        const AudioClip& sound = **clip;
        Node* bars = panel->waveform.Get();
        // One peak is taken for each child bar, so the number of bars sets the resolution.
        const std::size_t columns = bars ? bars->ChildCount() : 0;
        panel->envelope_.assign(columns, 0.0f);
        const std::int64_t frames = sound.frames();
        for (std::size_t c = 0; c < columns && frames > 0; ++c) {
          // Column c covers its proportional share of the frames: of 1000 frames in 3 columns,
          // column 1 takes 333 up to 666. Multiplying before dividing spreads the remainder, and
          // with fewer frames than columns each column still reads one frame.
          const std::int64_t from = frames * static_cast<std::int64_t>(c) / static_cast<std::int64_t>(columns);
          const std::int64_t to =
              std::max(from + 1, frames * static_cast<std::int64_t>(c + 1) / static_cast<std::int64_t>(columns));
          float peak = 0;
          // Stepping by the channel count reads only the first channel of each frame.
          for (std::int64_t i = from; i < to && i < frames; ++i)
            peak = std::max(peak, std::abs(sound.data()[i * sound.channels()]));
          panel->envelope_[c] = std::min(peak, 1.0f);
        }
        // The stored cut points may lie past the end of the sound, so they still count towards the
        // range.
        panel->SetLength(std::max({sound.seconds() * 1000.0, double(startMs), double(endMs)}));
        if (Slider* start = panel->sliders[Start].Get()) start->SetValueWithoutNotify(static_cast<float>(startMs));
        if (Slider* end = panel->sliders[End].Get()) end->SetValueWithoutNotify(static_cast<float>(endMs));
        panel->Draw();
      },
      AudioClip::Type::Wav);
}

// A missing slider leaves its field at the value the pad already has. The layers are only
// displayed by this panel, so pad.layers isn't written.
void PadShapingPanel::ApplyTo(JsonItemPad& pad) const {
  const auto value = [this](Control control, double fallback) {
    const Slider* slider = sliders[control].Get();
    return slider ? static_cast<double>(slider->Value()) : fallback;
  };
  pad.startMs = static_cast<std::int32_t>(std::lround(value(Start, pad.startMs)));
  // Zero means no cut at the end. A start of 500 with an end of 300 is therefore stored with an
  // end of 0.
  pad.endMs = static_cast<std::int32_t>(std::lround(value(End, pad.endMs)));
  // An end at or before the start would leave nothing: the sound plays to its end.
  if (pad.endMs != 0 && pad.endMs <= pad.startMs) pad.endMs = 0;
  pad.decayMs = static_cast<std::int32_t>(std::lround(value(Decay, pad.decayMs)));
  // Tenths of a semitone: the slider's own steps are finer than an ear hears.
  pad.pitch = std::round(value(Pitch, pad.pitch) * 10) / 10;
  // A slider at -0.04 rounds to negative zero, which compares equal to 0 and is replaced by plain
  // zero here.
  if (pad.pitch == 0) pad.pitch = 0;  // no "-0"
  pad.pan = static_cast<std::int32_t>(std::lround(value(Pan, pad.pan)));
  pad.choke = static_cast<std::int32_t>(std::lround(value(Choke, pad.choke)));
}

std::string PadShapingPanel::ValueText(Control control) const {
  const Slider* slider = sliders[control].Get();
  const double value = slider ? slider->Value() : 0;
  switch (control) {
    case Start:
      return Fixed(value, 0) + " ms";
    case End:
      return value == 0 ? "to end" : Fixed(value, 0) + " ms";
    case Decay:
      return value == 0 ? "off" : Fixed(value, 0) + " ms";
    case Pitch:
      // Rounded to tenths as in ApplyTo, so the label shows the pitch that will be stored.
      return (value > 0 ? "+" : "") + Fixed(std::round(value * 10) / 10, 1);
    case Pan:
      return value == 0 ? "centre" : value < 0 ? "L " + Fixed(-value, 0) : "R " + Fixed(value, 0);
    case Choke:
      return value == 0 ? "none" : Fixed(value, 0);
    case kControls:
      break;
  }
  return {};
}

void PadShapingPanel::Draw() {
  if (Node* bars = waveform.Get()) {
    const float height = RectTransform::Of(*bars).size.y;
    for (std::size_t c = 0; c < bars->ChildCount(); ++c) {
      // envelope_ is empty until a clip is decoded, so bars without a peak count as silent.
      const float level = c < envelope_.size() ? envelope_[c] : 0.0f;
      // The minimum of 2 keeps silent parts visible as a thin line.
      RectTransform::Of(bars->Child(c)).size.y = std::max(2.0f, level * height);
    }
  }
}

void PadShapingPanel::Update() {
  for (int c = 0; c < kControls; ++c) {
    if (TextLabel* label = values[c].Get()) {
      std::string text = ValueText(static_cast<Control>(c));
      if (label->text != text) label->text = std::move(text);
    }
  }
  // The cut points sit on the waveform where the sliders put them.
  Node* bars = waveform.Get();
  // A length of zero would make the marker position below divide by zero.
  if (!bars || soundMs_ <= 0) return;
  const float width = RectTransform::Of(*bars).size.x;
  const auto place = [&](Node* marker, double ms) {
    // Positions are measured from the middle of the waveform: at a width of 400 and a length of
    // 2000 ms, 500 ms lands at 100 - 200 = -100.
    if (marker) RectTransform::Of(*marker).localPosition.x = static_cast<float>(ms / soundMs_ * width - width / 2);
  };
  const Slider* start = sliders[Start].Get();
  const Slider* end = sliders[End].Get();
  place(markerStart.Get(), start ? start->Value() : 0);
  // An End of 0 plays to the end, so its marker goes to the right edge, not the left.
  place(markerEnd.Get(), end && end->Value() > 0 ? end->Value() : soundMs_);
}

}  // namespace dp
