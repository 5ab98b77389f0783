#pragma once

namespace dp {

// The back key (Escape on the desktop, the back key of an Android device) as
// the frame sees it. A press that begins and ends between two frames still
// counts as held for the next frame, so a quick tap is never lost. The window
// reports presses; whoever handles the back key reads IsHeldThisFrame in its
// Update. Main thread only.
class BackKey {
 public:
  static void Press();
  static void Release();
  // Down now, or pressed at some moment since the last frame ended.
  static bool IsHeldThisFrame();
  // A press began since the last frame ended.
  static bool WasPressedThisFrame();
  // Called by the frame loop after every engine step.
  static void EndFrame();
  static void Reset();
};

}  // namespace dp
