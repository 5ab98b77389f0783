#pragma once

#include <string>

#include "board/util_drums.h"
#include "services/engine/task.h"
#include "services/engine/task_handle.h"

namespace dp {

class BoardPads;
class Component;

// The touch ripple: a touched pad lights the pads around it of the group
// shown, in one of the AnimTouch patterns drawn at random. Its task belongs
// to the board's component, so it stops with the board. Main thread only.
class TouchRipple {
 public:
  static constexpr double kRippleStep = 0.1;

  TouchRipple(Component& owner, const BoardPads& pads);
  TouchRipple(const TouchRipple&) = delete;
  TouchRipple& operator=(const TouchRipple&) = delete;

  // The ripple's draws; tests put a seeded or scripted source here.
  RandomRange random;
  std::string idTouchDrum;
  // Set by a new touch or by edit mode: a running ripple ends at its next step.
  bool isNewAnim = false;

  // The ripple from the pad at position id of the active group.
  void OnDrumTouchAnim(const std::string& id);
  Task OnDrumTouchAnimEnum();
  bool IsRunning() const { return ripple_.IsRunning(); }
  // A build is about to destroy the pads a ripple may still walk.
  void Stop() { ripple_.Stop(); }

 private:
  int Draw(int count);

  Component& owner_;
  const BoardPads& pads_;
  TaskHandle ripple_;
};

}  // namespace dp
