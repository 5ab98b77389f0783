/*
 * Turns touches and replayed events into sound, light and loop marks for one pad. Live presses and
 * strikes from a take both go through Strike, which sends the sound to the audio player under the
 * combined id and then splits: a live strike is reported to the recorder, a replayed one is not.
 * isSoundLoop holds the loop mark, and RefreshLoopIndicator has to follow each change to it so
 * that the icons agree. The board, audio player and recorder are weak links, and a pad lacking one
 * skips that step.
 */
#include "board/drum_item.h"

#include <algorithm>
#include <cmath>

#include "board/drum_manager.h"
#include "board/logic_drum_audio.h"
#include "board/pad.h"
#include "board/skin_pad.h"
#include "board/strike_recorder.h"
#include "board/strike_strength.h"
#include "platform/prefs.h"
#include "services/engine/node.h"
#include "services/engine/task_waits.h"
#include "services/log/log.h"
#include "services/ui/animator.h"
#include "services/ui/button.h"
#include "services/ui/image_view.h"
#include "services/ui/pointer_events.h"
#include "services/ui/rect_transform.h"
#include "services/ui/text_label.h"

namespace dp {

namespace {
constexpr double kTouchLight = 0.1;
}  // namespace

float DrumItem::volMasterDrum = 1.0f;

DrumItem::DrumItem() {
  RegisterMethod("OnPointerDown", [this] { OnPointerDown(); });
  RegisterMethod("OnPointerUp", [this] { OnPointerUp(); });
  RegisterMethod("OnClickLoopOff", [this] { OnClickLoopOff(); });
}

void DrumItem::BindInput() {
  // Listeners add up, so binding twice would make one press strike twice.
  if (isBound_) return;
  isBound_ = true;
  if (auto* touch = GetNode().Get<PointerEvents>()) {
    touch->onPointerDown.AddListener([this](const PointerEvent& event) { Strike(TouchOf(event)); });
    touch->onPointerUp.AddListener([this](const PointerEvent&) { OnPointerUp(); });
  }
  if (Button* button = btnLoopOff.Get()) button->onClick.AddListener([this] { OnClickLoopOff(); });
}

void DrumItem::SetId(const std::string& value) {
  idDrum = value;
  GetNode().SetName(value);
}

void DrumItem::SetColor(int value) {
  idColor = static_cast<int>(SkinPadFromColor(value));
  auto* skin = GetNode().Get<ImageView>();
  if (!skin) return;
  skin->color = {1, 1, 1, 1};
  DrumManager* board = drumManager.Get();
  BoardKit* kits = board ? board->kitController.Get() : nullptr;
  std::shared_ptr<const Image> own = kits ? kits->KitInUseSkin(idColor) : nullptr;
  if (own) {
    skin->image = std::move(own);
    return;
  }
  // Drops the image left by an earlier kit before naming the built-in skin. The index relies on
  // SkinPadFromColor having brought the value into 0 … 7.
  skin->image.reset();
  if (board) skin->resource = board->skinPadsDefault[static_cast<std::size_t>(idColor)];
}

std::string DrumItem::text() const {
  const TextLabel* view = textLabel.Get();
  return view ? view->text : std::string();
}

void DrumItem::SetText(const std::string& value) {
  if (TextLabel* view = textLabel.Get()) view->text = value;
}

// The indicator's visibility is the loop setting itself, with no field beside it; a pad without an
// indicator never loops.
bool DrumItem::loop() const {
  const Node* loopNode = loopIndicator.Get();
  return loopNode && loopNode->IsActiveInHierarchy();
}

void DrumItem::SetLoop(bool value) {
  if (Node* loopNode = loopIndicator.Get()) loopNode->SetActive(value);
  isSoundLoop = false;
  RefreshLoopIndicator();
}

bool DrumItem::isNumber() const {
  const ImageView* number = numberImage.Get();
  return number && number->GetNode().IsActiveInHierarchy();
}

void DrumItem::SetIsNumber(bool value) {
  if (ImageView* number = numberImage.Get()) {
    number->GetNode().SetActive(value);
    const auto index = static_cast<std::size_t>(NumberIndex());
    // An index beyond the list leaves the former number image in place.
    if (value && index < sprNumber.size()) number->resource = sprNumber[index];
  }
  if (TextLabel* label = textLabel.Get()) label->GetNode().SetActive(!value);
}

// An unknown position name counts as 0, and any group other than the first as the second. Pad c4
// is position 14, so it gives 14 in group 1 and 15 + 14 = 29 in group 2.
int DrumItem::NumberIndex() const {
  const auto pad = PadFromName(idDrum);
  const int position = pad ? static_cast<int>(*pad) : 0;
  return idGroup == kPadsGroup1 ? position : kPadCount + position;
}

float DrumItem::GetVolume() const { return volume / 100.0f * DrumManager::volMasterDrum; }

void DrumItem::OnPointerDown() { Strike(PadTouch::Now(PadTouch::Source::Pointer)); }

PadTouch DrumItem::TouchOf(const PointerEvent& event) const {
  // Strength follows the press unless the setting is stored as 0; with no setting or no store it
  // still does.
  const bool isFromTouch = !Prefs::HasCurrent() || Prefs::Current().GetInt(StrikeStrength::kSettingKey, 1) != 0;
  return {.source = PadTouch::Source::Pointer,
          .strength = isFromTouch ? StrikeStrength::OfPress(RectTransform::CanvasRectOf(GetNode()), event.pressPosition,
                                                            event.pressure)
                                  : 1.0f,
          .arrivalNs = event.arrivalNs.value_or(PadTouch::NowNs())};
}

void DrumItem::Strike(const PadTouch& touch) {
  const bool isTake = touch.source == PadTouch::Source::Take;
  DrumManager* board = drumManager.Get();
  if (!isTake && board) board->CloseAllDialog();
  // Tested before anything sounds, so a press in edit mode only selects the pad. A take's strike
  // passes by and plays even then.
  if (!isTake && board && board->isEdit) {
    board->drumEdit = this;
    board->OnDrumItemEdit();
    Log::Info("Edit " + idDrum);
    return;
  }
  if (isTake) Log::Info("Reac " + idWithGroup());
  // The pad's loop flag of today decides, also for a take, so a pad made a
  // loop pad after recording plays as a loop.
  const bool isLoop = loop();
  const float strength = std::clamp(touch.strength, 0.0f, 1.0f);
  // With volume 80, master gain 0.5 and strength 0.5, the gain is 0.8 × 0.5 × 0.5 = 0.2. Strength
  // is already in it, yet is also handed on by itself.
  const float gain = GetVolume() * strength;
  if (auto* audio = logicDrumAudio.Get()) audio->OneShot(idWithGroup(), gain, isLoop, touch.arrivalNs, strength);
  // Only the marks of the choked pads change here; no stop is sent to the audio player or the
  // recorder.
  if (choke != 0 && board) {
    for (const auto& [otherId, other] : board->pads.drumList) {
      if (other == this || other->choke != choke || !other->isSoundLoop) continue;
      other->isSoundLoop = false;
      other->RefreshLoopIndicator();
    }
  }
  // Set on pads that do not loop as well, and kept until a stop, a choke or SetLoop clears it.
  if (!isSoundLoop) {
    isSoundLoop = true;
    RefreshLoopIndicator();
  }
  SetAnimBool("Touch", true);
  // A replayed strike has no pointer-up to end its light, so a timer does. Returning here also
  // keeps playback from being recorded again.
  if (isTake) {
    StartTask(DelayTouchEnd());
    return;
  }
  // The recorder gets the combined id, which FindPad needs on replay; the ripple gets the bare
  // position, as it runs within the active group.
  if (auto* recorder = recordController.Get()) recorder->AddDrumTouched(idWithGroup(), isLoop, strength);
  if (isAnimTouch && board) board->OnDrumTouchAnim(idDrum);
}

void DrumItem::OnPointerUp() { SetAnimBool("Touch", false); }

void DrumItem::OnClickLoopOff() {
  if (!isSoundLoop) return;
  Stop();
}

// The sound is stopped and the stop recorded even when the loop mark is already off.
void DrumItem::Stop() {
  if (isSoundLoop) {
    isSoundLoop = false;
    RefreshLoopIndicator();
  }
  if (auto* audio = logicDrumAudio.Get()) audio->StopAudio(idWithGroup());
  if (auto* recorder = recordController.Get()) recorder->AddStopDrum(idWithGroup());
  SetAnimBool("Touch", false);
}

void DrumItem::PlaySound(float strength) {
  // std::clamp lets a NaN through, so a strength that is not finite is replaced by full strength
  // first.
  strength = std::isfinite(strength) ? std::clamp(strength, 0.0f, 1.0f) : 1.0f;
  if (auto* audio = logicDrumAudio.Get())
    audio->OneShot(idWithGroup(), GetVolume() * strength, loop(), PadTouch::NowNs(), strength);
}

// The recorded loop flag is ignored, as Strike asks loop() itself.
void DrumItem::SendTouchRec(bool, float strength) { Strike(PadTouch::Now(PadTouch::Source::Take, strength)); }

// Unlike Stop, sends nothing to the recorder and leaves the light to its timer.
void DrumItem::SendStopTouchRec() {
  Log::Info("Stop Rec " + idWithGroup());
  if (auto* audio = logicDrumAudio.Get()) audio->StopAudio(idWithGroup());
  isSoundLoop = false;
  RefreshLoopIndicator();
}

void DrumItem::SetOnAnim() {
  if (Animator* animator = GetAnimator()) animator->SetTrigger("OnAnimTouch");
}

Task DrumItem::DelayTouchEnd() {
  co_await WaitSeconds(kTouchLight);
  SetAnimBool("Touch", false);
}

// Shows either the off icon or the on icon, the bar and the stop button going with the latter.
void DrumItem::RefreshLoopIndicator() {
  if (!loopIndicator) return;
  if (Node* off = iconLoopOff.Get()) off->SetActive(!isSoundLoop);
  if (Node* on = iconLoopOn.Get()) on->SetActive(isSoundLoop);
  if (Button* stop = btnLoopOff.Get()) stop->GetNode().SetActive(isSoundLoop);
  if (Node* bar = loopOnBar.Get()) bar->SetActive(isSoundLoop);
}

Animator* DrumItem::GetAnimator() const { return GetNode().Get<Animator>(); }

void DrumItem::SetAnimBool(const char* parameter, bool value) {
  if (Animator* animator = GetAnimator()) animator->SetBool(parameter, value);
}

}  // namespace dp
