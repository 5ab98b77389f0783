#pragma once

#include <string>
#include <vector>

#include "board/pad_touch.h"
#include "services/engine/component.h"
#include "services/engine/task.h"
#include "services/engine/weak_handle.h"

namespace dp {

class Animator;
class Button;
class DrumManager;
class ImageView;
class LogicDrumAudio;
class Node;
class StrikeRecorder;
class TextLabel;
struct PointerEvent;

// One pad of the board: a touch target showing a skin, a number image or a
// label, and on loop pads a loop indicator with a loop-off button. A touch
// plays the pad's sound, lights it, reports the touch to the recorder and may
// start the touch ripple. The board builds the pads from its pad template,
// whose node carries this component with an ImageView (the skin), an
// Animator ("Touch", "Edit", "OnAnimTouch") and PointerEvents; the template
// hands the pad its loop indicator, number image and label below. Main
// thread only.
class DrumItem : public Component {
 public:
  std::string idDrum;   // position name, a0 … c4
  std::string idX;      // row letter
  std::string idY;      // column digit
  std::string idGroup;  // "pads_1" or "pads_2"
  bool isSoundLoop = false;
  int idColor = 0;
  bool isAnimTouch = false;
  float volume = 100;  // percent
  // The pad's choke number from the kit (0: none): its strike cuts the other
  // pads of the number, so their loop marks go out with their sound.
  int choke = 0;
  // The drum master gain of every pad, 1.0 = full; the board reads it from
  // "VolumeDrum" at start-up and the volume dialog changes it.
  static float volMasterDrum;
  // The thirty number images (resource names): 0 … 14 for group 1, 15 … 29
  // for group 2, each group in a0 … c4 order.
  std::vector<std::string> sprNumber;

  // --- the pad's own nodes, set by the template that builds it
  // Shown on loop pads; holds the four below.
  WeakHandle<Node> loopIndicator;
  WeakHandle<Node> iconLoopOff;
  // Shown while the loop sounds, with the stop button and the bar.
  WeakHandle<Node> iconLoopOn;
  WeakHandle<Node> loopOnBar;
  WeakHandle<Button> btnLoopOff;
  WeakHandle<ImageView> numberImage;
  WeakHandle<TextLabel> textLabel;

  WeakHandle<LogicDrumAudio> logicDrumAudio;
  WeakHandle<DrumManager> drumManager;
  WeakHandle<StrikeRecorder> recordController;

  DrumItem();

  // Wires the node's PointerEvents and the loop-off button to this pad; a
  // second call changes nothing.
  void BindInput();

  std::string idWithGroup() const { return idGroup + "_" + idDrum; }
  const std::string& id() const { return idDrum; }
  void SetId(const std::string& value);
  int color() const { return idColor; }
  // Values outside 0 … 7 show skin 0; the kit's own skin image wins over the
  // built-in one.
  void SetColor(int value);
  std::string text() const;
  void SetText(const std::string& value);
  // The pad loops when its loop indicator is shown.
  bool loop() const;
  void SetLoop(bool value);
  bool isNumber() const;
  void SetIsNumber(bool value);
  // The number image of this pad's position and group.
  int NumberIndex() const;
  // volume / 100 × the board's master volume.
  float GetVolume() const;

  // The one road of a strike, whatever struck the pad: in edit mode it
  // selects the pad; otherwise the pad sounds at its gain × the strike's
  // strength, heard the mixer's fixed delay after the strike arrived, and
  // lights. A live strike (not a take played back) also closes the dialogs,
  // is reported to the recorder and may start the ripple; a take's strike
  // lights the pad only briefly.
  void Strike(const PadTouch& touch);
  // A full-strength strike arriving now.
  void OnPointerDown();
  // The strike a press on this pad's node makes: its strength from where it
  // landed and how firmly, unless the "TouchStrength" setting is 0.
  PadTouch TouchOf(const PointerEvent& event) const;
  void OnPointerUp();
  void OnClickLoopOff();
  void Stop();
  // Plays the pad as a touch of strength would, without light, loop state,
  // recording or ripple.
  void PlaySound(float strength = 1);
  // A touch and a stop from recording playback: no report, no ripple. The
  // touch strikes at the strength the take recorded, so it picks the layer
  // and the level it had.
  void SendTouchRec(bool isLoop, float strength = 1);
  void SendStopTouchRec();
  void SetOnAnim();

 private:
  void RefreshLoopIndicator();
  void SetAnimBool(const char* parameter, bool value);
  Animator* GetAnimator() const;
  Task DelayTouchEnd();

  bool isBound_ = false;
};

}  // namespace dp
