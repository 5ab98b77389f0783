#pragma once

#include <string>

#include "services/engine/cloneable_component.h"
#include "services/engine/node.h"
#include "services/ui/event.h"
#include "services/ui/pointer_target.h"

namespace dp {

// A horizontal slider from MinValue at the left to MaxValue at the right. A
// press or a drag sets the value under the pointer. onValueChanged runs with
// the new value whenever the value changes, except through
// SetValueWithoutNotify. The optional fill grows from the left edge to the
// value and the optional handle sits at it; both are nodes inside the slider.
// Main thread only.
class Slider : public CloneableComponent<Slider, PointerTarget> {
 public:
  float MinValue() const { return min_; }
  float MaxValue() const { return max_; }
  // Reversed bounds are swapped; the value is clamped into the new range.
  void SetRange(float min, float max);
  bool HasWholeNumbers() const { return wholeNumbers_; }
  void SetWholeNumbers(bool wholeNumbers);

  float Value() const { return value_; }
  void SetValue(float value);
  void SetValueWithoutNotify(float value);
  // 0 at MinValue, 1 at MaxValue.
  float NormalizedValue() const;

  void SetFill(Node& fill);
  void SetHandle(Node& handle);

  Event<float> onValueChanged;

  void OnPointerDown(const PointerEvent& event) override { SetFromPoint(event.position.x); }
  void OnPointerDrag(const PointerEvent& event) override { SetFromPoint(event.position.x); }
  bool FollowsDrag() const override { return true; }

 private:
  float Constrain(float value) const;
  void SetFromPoint(float canvasX);
  void UpdateVisuals();
  bool AdoptPart(Node& part, std::string& path, const char* what);

  float min_ = 0;
  float max_ = 1;
  float value_ = 0;
  bool wholeNumbers_ = false;
  std::string fillPath_;
  std::string handlePath_;
  bool hasFill_ = false;
  bool hasHandle_ = false;
};

}  // namespace dp
