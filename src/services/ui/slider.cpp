/*
 * Keeps a value within its range and mirrors it in the fill and handle nodes. Pointer positions
 * become values in SetFromPoint; these and changes of range go through SetValue, which relies on
 * SetValueWithoutNotify to constrain, store and redraw.
 */
#include "services/ui/slider.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "services/log/log.h"
#include "services/ui/rect_transform.h"

namespace dp {

void Slider::SetRange(float min, float max) {
  // Constrain passes these bounds to std::clamp, which requires the lower one first.
  if (min > max) std::swap(min, max);
  min_ = min;
  max_ = max;
  SetValue(value_);
}

void Slider::SetWholeNumbers(bool wholeNumbers) {
  wholeNumbers_ = wholeNumbers;
  SetValue(value_);
}

void Slider::SetValue(float value) {
  const float before = value_;
  SetValueWithoutNotify(value);
  // Compared after constraining, so dragging on beyond an end does not repeat the event.
  if (value_ != before) onValueChanged.Invoke(value_);
}

void Slider::SetValueWithoutNotify(float value) {
  value_ = Constrain(value);
  UpdateVisuals();
}

float Slider::NormalizedValue() const { return max_ > min_ ? (value_ - min_) / (max_ - min_) : 0; }

void Slider::SetFill(Node& fill) {
  hasFill_ = AdoptPart(fill, fillPath_, "Fill");
  UpdateVisuals();
}

void Slider::SetHandle(Node& handle) {
  hasHandle_ = AdoptPart(handle, handlePath_, "Handle");
  UpdateVisuals();
}

float Slider::Constrain(float value) const {
  if (std::isnan(value)) value = min_;
  value = std::clamp(value, min_, max_);
  // Rounding can step outside the range: with 0 to 2.5, the value 2.5 rounds to 3 and is brought
  // back to 2.
  if (wholeNumbers_) value = std::clamp(std::round(value), std::ceil(min_), std::floor(max_));
  return value;
}

void Slider::SetFromPoint(float canvasX) {
  const CanvasRect rect = RectTransform::CanvasRectOf(GetNode());
  if (rect.width <= 0) return;
  // With the rectangle at x 100 and 400 wide, a pointer at 200 gives t = 0.25, which is 2.5 in a
  // range of 0 to 10.
  const float t = std::clamp((canvasX - rect.x) / rect.width, 0.0f, 1.0f);
  SetValue(min_ + t * (max_ - min_));
}

void Slider::UpdateVisuals() {
  if (!hasFill_ && !hasHandle_) return;
  // The unscaled width is right here, since the layout applies the slider's scale to the nodes
  // inside it.
  const float width = RectTransform::Of(GetNode()).size.x;
  const float t = NormalizedValue();
  if (Node* fill = hasFill_ ? GetNode().Find(fillPath_) : nullptr) {
    auto& rect = RectTransform::Of(*fill);
    rect.anchor.x = 0;
    rect.pivot.x = 0;
    rect.localPosition.x = 0;
    rect.size.x = t * width;
  }
  if (Node* handle = hasHandle_ ? GetNode().Find(handlePath_) : nullptr) {
    auto& rect = RectTransform::Of(*handle);
    rect.anchor.x = 0;
    rect.localPosition.x = t * width;
  }
}

// Stores a path relative to the slider, looked up again at each redraw. A refused part also
// disconnects the one set before, because the callers keep the result in hasFill_ or hasHandle_.
bool Slider::AdoptPart(Node& part, std::string& path, const char* what) {
  if (!part.IsDescendantOf(GetNode())) {
    Log::Error(std::string(what) + " '" + part.FullPath() + "' is not inside slider '" + GetNode().FullPath() + "'");
    return false;
  }
  path = part.PathFrom(GetNode());
  return true;
}

}  // namespace dp
