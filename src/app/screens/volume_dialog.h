#pragma once

#include "services/engine/node.h"

namespace dp {

class ChangeVolSettingController;
class DialogController;
class BoardEditMode;

// Builds the volume settings "VolumeDialog" under root: the sliders
// "VolumeMusic" and "VolumeDrum" with their percentages; the dialog
// controller stores what they are set to. Main thread only.
ChangeVolSettingController& BuildVolumeDialog(Node& root, DialogController& dialogs, BoardEditMode& editMode);

}  // namespace dp
