#pragma once

#include "services/engine/cloneable_component.h"
#include "services/engine/weak_handle.h"
#include "services/ui/pointer_target.h"

namespace dp {

class Slider;

// The cut points dragged on a pad's waveform: a press moves the nearer of
// the start and end to the point, and a drag carries it along. The two are
// the shaping panel's start and end sliders (0 … the sound's length in ms;
// an end at the sound's end is stored as 0, "to its end"). Sits on the
// waveform's node. Main thread only.
class CutPointDrag : public CloneableComponent<CutPointDrag, PointerTarget> {
 public:
  WeakHandle<Slider> start;
  WeakHandle<Slider> end;

  void OnPointerDown(const PointerEvent& event) override;
  void OnPointerDrag(const PointerEvent& event) override;
  bool FollowsDrag() const override { return true; }

 private:
  void MoveTo(float canvasX, bool choose);

  bool isEnd_ = false;
};

}  // namespace dp
