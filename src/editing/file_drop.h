#pragma once

#include <string>

#include "services/engine/component.h"
#include "services/engine/weak_handle.h"

namespace dp {

class DrumItem;
class KitController;
class PadSoundReplacer;

// A file dropped on the program from the desktop (the window system's drop,
// or the automation script's "drop" step, which takes the same road).
//
// A sound (WAV, MP3, OGG, FLAC, AIFF) dropped onto a pad becomes that pad's
// sound the way FROM DEVICE makes it, in edit mode or not: dropping a sample
// on a pad is the whole gesture, with no dialog to open first. A sound
// dropped beside the pads is told where it goes. Anything else (a kit
// archive, a drumkit, an instrument, a folder) is imported as if it had been
// picked for IMPORT, wherever it lands, and refused there as a picked file
// would be.
//
// The live board's drop is Current(). Main thread only.
class FileDrop : public Component {
 public:
  WeakHandle<KitController> kitController;
  WeakHandle<PadSoundReplacer> padSoundReplacer;

  // The drop of the board on screen; null while none is up.
  static FileDrop* Current();

  // pad: the pad under the drop, null when it landed elsewhere.
  void Drop(const std::string& path, DrumItem* pad);
  // By its extension, in any letter case.
  static bool IsSound(const std::string& path);

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace dp
