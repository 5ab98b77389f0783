/*
 * Turns pointer positions on the waveform into milliseconds and moves the start or end slider,
 * keeping the start at least 1 ms before the end.
 */
#include "editing/cut_point_drag.h"

#include <algorithm>
#include <cmath>

#include "services/ui/pointer_event.h"
#include "services/ui/rect_transform.h"
#include "services/ui/slider.h"

namespace dp {

void CutPointDrag::OnPointerDown(const PointerEvent& event) { MoveTo(event.position.x, true); }

void CutPointDrag::OnPointerDrag(const PointerEvent& event) { MoveTo(event.position.x, false); }

void CutPointDrag::MoveTo(float canvasX, bool choose) {
  Slider* first = start.Get();
  Slider* last = end.Get();
  const CanvasRect rect = RectTransform::CanvasRectOf(GetNode());
  if (!first || !last || rect.width <= 0) return;
  const float length = first->MaxValue();
  const float ms = std::round(std::clamp((canvasX - rect.x) / rect.width, 0.0f, 1.0f) * length);
  const float endMs = last->Value() > 0 ? last->Value() : length;
  // Chosen on press only, so a drag keeps its point; ties go to the start. With length 1000, start
  // 100 and end 0 (read as 1000), a press at 500 moves the start.
  if (choose) isEnd_ = std::abs(ms - endMs) < std::abs(ms - first->Value());
  if (!isEnd_) {
    first->SetValue(std::min(ms, endMs - 1));
    return;
  }
  const float moved = std::max(ms, first->Value() + 1);
  last->SetValue(moved >= length ? 0.0f : moved);
}

}  // namespace dp
