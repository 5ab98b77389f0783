#pragma once

#include "services/engine/node.h"

namespace dp {

class PadLayersPanel;
class PadSoundReplacer;

// Builds the layers side of the pad edit dialog, "PanelLayers", under the
// dialog's panel, in the place of its skins and hidden: the list of the
// pad's layers "LayerList", the buttons "btnLayerPrevious", "btnLayerNext",
// "btnLayerAdd" and "btnLayerRemove", the chosen layer's sliders
// "SliderLayerMin", "SliderLayerMax" and "SliderLayerGain", and the strength
// PLAY strikes at, "SliderPreviewStrength". Main thread only.
PadLayersPanel& BuildPadLayersPanel(Node& panel, PadSoundReplacer& replacer);

}  // namespace dp
