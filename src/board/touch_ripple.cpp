/*
 * Lights pads of the active group in a randomly drawn pattern, run as a task on the owner
 * component. A touch stores its position id, raises isNewAnim, stops the earlier task and starts
 * another, which lowers the flag as its body begins. Raised again from outside, the flag ends the
 * ripple once the step in hand is over.
 */
#include "board/touch_ripple.h"

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "board/anim_touch.h"
#include "board/board_pads.h"
#include "board/drum_item.h"
#include "services/engine/component.h"
#include "services/engine/task_waits.h"
#include "services/engine/weak_handle.h"

namespace dp {

TouchRipple::TouchRipple(Component& owner, const BoardPads& pads) : owner_(owner), pads_(pads) {
  // A count of 1 or less returns 0 without a draw, because the distribution needs its upper bound
  // to be no lower than 0. The engine is static, so ripples using this default share one sequence.
  random = [](int count) {
    static std::mt19937 engine{std::random_device{}()};
    return count <= 1 ? 0 : std::uniform_int_distribution<int>(0, count - 1)(engine);
  };
}

void TouchRipple::OnDrumTouchAnim(const std::string& id) {
  idTouchDrum = id;
  isNewAnim = true;
  ripple_.Stop();
  ripple_ = owner_.StartTask(OnDrumTouchAnimEnum());
}

Task TouchRipple::OnDrumTouchAnimEnum() {
  const DrumMap& m = pads_.ActiveGroup();
  isNewAnim = false;
  const std::string t = idTouchDrum;
  const auto pattern = static_cast<AnimTouch>(Draw(kAnimTouchCount));
  // The pads are destroyed only by a build, which stops this task first; the
  // handles still keep a pad destroyed some other way from being lit.
  auto light = [](const WeakHandle<DrumItem>& pad) {
    if (DrumItem* target = pad.Get()) target->SetOnAnim();
  };
  auto handles = [](const DrumList& list) { return std::vector<WeakHandle<DrumItem>>(list.begin(), list.end()); };

  switch (pattern) {
    case AnimTouch::blow:
    case AnimTouch::x:
    case AnimTouch::plus: {
      // A scripted source is asked in a fixed order: pattern, direction, whatever the list itself
      // draws, then the timing.
      const bool left = Draw(2) == 0;
      const DrumList list = pattern == AnimTouch::blow ? UtilDrums::getDrumArrayBlow(m, t, left, random)
                            : pattern == AnimTouch::x  ? UtilDrums::getDrumArrayX(m, t, left, random)
                                                       : UtilDrums::getDrumArrayPlus(m, t, left, random);
      if (list.empty()) co_return;
      const bool allAtOnce = Draw(2) == 0;
      for (const auto& pad : handles(list)) {
        light(pad);
        if (!allAtOnce) co_await WaitSeconds(kRippleStep);
        // Checked after the wait, so a flag raised during it keeps the next pad dark.
        if (isNewAnim) co_return;
      }
      break;
    }
    case AnimTouch::arround: {
      for (const auto& pad : handles(UtilDrums::getDrumArrayRound(m, t, random))) {
        light(pad);
        co_await WaitSeconds(kRippleStep);
        if (isNewAnim) co_return;
      }
      break;
    }
    case AnimTouch::twolines: {
      DrumItem* up = UtilDrums::getTop(m, t);
      DrumItem* down = UtilDrums::getBottom(m, t);
      DrumList l1, r1, l2, r2;
      std::size_t n = 0;
      if (up) {
        l1 = UtilDrums::getDrumArrayLeft(m, up->idDrum);
        r1 = UtilDrums::getDrumArrayRight(m, up->idDrum);
        n = std::max(l1.size(), r1.size());
      }
      if (down) {
        l2 = UtilDrums::getDrumArrayLeft(m, down->idDrum);
        r2 = UtilDrums::getDrumArrayRight(m, down->idDrum);
        n = std::max(l2.size(), r2.size());
      }
      // These two light without a wait; the loop then waits before each step, since the runs leave
      // their start pads out.
      if (up) up->SetOnAnim();
      if (down) down->SetOnAnim();
      const bool allAtOnce = Draw(2) == 0;
      const std::array<std::vector<WeakHandle<DrumItem>>, 4> rows = {handles(l1), handles(r1), handles(l2),
                                                                     handles(r2)};
      for (std::size_t i = 0; i < n; ++i) {
        if (!allAtOnce) co_await WaitSeconds(kRippleStep);
        for (const auto& row : rows) {
          // The runs can differ in length: with 1 and 3 pads, step 1 lights only the longer one's
          // second pad.
          if (i < row.size()) light(row[i]);
        }
        if (isNewAnim) co_return;
      }
      break;
    }
  }
}

// With no source set, each draw is 0.
int TouchRipple::Draw(int count) { return random ? random(count) : 0; }

}  // namespace dp
