#pragma once

#include "services/engine/node.h"
#include "services/ui/vec2.h"

namespace dp {

class Metronome;
class TextLabel;
class Toggle;

// The metronome's dialog "MetronomeDialog" under root: the tempo
// ("btnTempoDown", "lblTempo", "btnTempoUp" and the slider "sliderTempo"),
// the beats a bar ("btnBeatsDown", "lblBeats", "btnBeatsUp"), the click's
// level ("sliderClickVolume") and the toggle "tglClickInExport"; every change
// goes straight to the metronome, which stores it. Returns the dialog's node.
// Main thread only.
Node& BuildMetronomeDialog(Node& root, Metronome& metronome);
void OpenMetronomeDialog(Node& dialog);
void CloseMetronomeDialog(Node& dialog);

// The top bar's toggle "btnMetronome" at position on bar: a click turns the
// clicks on and off, a long press opens dialog. It shows the tempo.
Toggle& AddMetronomeToggle(Node& bar, Vec2 position, Vec2 size, Metronome& metronome, Node& dialog);

// The count-in view "CountIn" over the board, hidden: the recorder shows it
// while it counts a bar in, the beat of the bar on beat.
Node& AddCountInView(Node& root, TextLabel*& beat);

}  // namespace dp
