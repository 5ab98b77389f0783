#include "board/rotate.h"

#include <cmath>

#include "services/engine/engine.h"
#include "services/ui/rect_transform.h"

namespace dp {

void Rotate::Update() {
  angle_ += speed * static_cast<float>(Engine::Current().DeltaTime());
  // Kept within one turn so a long run loses no precision.
  angle_ = std::fmod(angle_, 360.0f);
  RectTransform::Of(GetNode()).rotation = angle_;
}

}  // namespace dp
