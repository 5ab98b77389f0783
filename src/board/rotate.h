#pragma once

#include "services/engine/cloneable_component.h"

namespace dp {

// Spins its element in the screen plane, speed degrees per second (a busy
// indicator, the record light). Main thread only.
class Rotate : public CloneableComponent<Rotate> {
 public:
  float speed = 30;

  void Update() override;
  float Angle() const { return angle_; }

 private:
  float angle_ = 0;
};

}  // namespace dp
