/*
 * Turns triggers and boolean parameters into playing clips and writes the clip's values into
 * nodes. SetTrigger and SetBool look up a mapping and hand its clip to Play, which resets the time
 * and applies the first pose. Update then adds the clock's advance to elapsed_ and either applies
 * the new pose or goes to Finish. One clip plays at a time, so a new Play replaces the running one
 * without its end method or onClipEnd.
 */
#include "services/ui/animator.h"

#include <algorithm>
#include <cmath>

#include "services/engine/engine.h"
#include "services/engine/node.h"
#include "services/engine/weak_handle.h"
#include "services/log/log.h"
#include "services/ui/image_view.h"
#include "services/ui/rect_transform.h"
#include "services/ui/text_label.h"

namespace dp {
namespace {

// Clock readings are sums of whole nanoseconds turned into seconds; this
// absorbs the rounding so that a clip of 0.3 s ends on the frame that reaches
// 0.3 s.
constexpr double kEndTolerance = 1e-6;

// With no current engine the clock reads 0, so a clip holds its pose instead of failing.
double ClockNow() {
  const Engine* engine = Engine::CurrentOrNull();
  return engine ? engine->Time() : 0;
}

}  // namespace

// The value of a trigger mapping is a constant false, because Map compares it too: mapping the
// same trigger again must match the old entry to replace it.
void Animator::MapTrigger(std::string trigger, Clip clip) { Map({std::move(trigger), true, false, std::move(clip)}); }

void Animator::MapBool(std::string parameter, bool value, Clip clip) {
  Map({std::move(parameter), false, value, std::move(clip)});
}

void Animator::Map(Mapping mapping) {
  for (auto& existing : mappings_) {
    if (existing.name == mapping.name && existing.isTrigger == mapping.isTrigger && existing.value == mapping.value) {
      existing.clip = std::move(mapping.clip);
      return;
    }
  }
  mappings_.push_back(std::move(mapping));
}

void Animator::SetTrigger(std::string_view trigger) {
  if (const Mapping* mapping = FindMapping(trigger, true, false)) Play(mapping->clip);
}

void Animator::SetBool(std::string_view parameter, bool value) {
  auto found = std::find_if(parameters_.begin(), parameters_.end(), [&](const auto& p) { return p.name == parameter; });
  // A parameter not seen before counts as false. A first SetBool to false therefore only records
  // it and plays nothing, while a first SetBool to true plays the clip mapped to true.
  if (found == parameters_.end()) {
    parameters_.push_back({std::string(parameter), false});
    found = parameters_.end() - 1;
  }
  if (found->value == value) return;
  // Stored before Play, so code that runs while the first pose is applied already reads the new
  // value from GetBool.
  found->value = value;
  if (const Mapping* mapping = FindMapping(parameter, false, value)) Play(mapping->clip);
}

bool Animator::GetBool(std::string_view parameter) const {
  auto found = std::find_if(parameters_.begin(), parameters_.end(), [&](const auto& p) { return p.name == parameter; });
  return found != parameters_.end() && found->value;
}

// A null clip ends playback and clears CurrentClip. The clock is read afresh so that the first
// Update counts only the time since this call.
void Animator::Play(Clip clip) {
  current_ = std::move(clip);
  isPlaying_ = current_ != nullptr;
  elapsed_ = 0;
  lastClockTime_ = ClockNow();
  if (isPlaying_) Apply(0);
}

// Leaves the nodes in their present pose and keeps current_, with no end method or onClipEnd.
void Animator::Stop() { isPlaying_ = false; }

// Skips the time spent disabled; otherwise the next Update would add it all to elapsed_ and the
// clip would leap ahead.
void Animator::OnEnable() { lastClockTime_ = ClockNow(); }

void Animator::Update() {
  if (!isPlaying_) return;
  const double now = ClockNow();
  elapsed_ += now - lastClockTime_;
  lastClockTime_ = now;
  const double duration = current_->Duration();
  if (current_->isLooping) {
    // A looping clip of 0.5 s shows its pose at 0.2 s once 1.2 s have elapsed. A zero duration
    // would make fmod return NaN, so such a clip holds its pose at 0.
    Apply(duration > 0 ? std::fmod(elapsed_, duration) : 0);
    return;
  }
  if (elapsed_ + kEndTolerance >= duration) {
    Finish();
  } else {
    Apply(elapsed_);
  }
}

const Animator::Mapping* Animator::FindMapping(std::string_view name, bool isTrigger, bool value) const {
  for (const auto& mapping : mappings_) {
    if (mapping.name == name && mapping.isTrigger == isTrigger && (isTrigger || mapping.value == value)) {
      return &mapping;
    }
  }
  return nullptr;
}

void Animator::Apply(double time) {
  Node& self = GetNode();
  // A shown or hidden node's hooks may play another clip; keep this one alive.
  const Clip clip = current_;
  for (const auto& track : clip->tracks) {
    Node* target = track.path.empty() ? &self : self.Find(track.path);
    // A track whose path finds no node is skipped, and the remaining tracks still play.
    if (!target) continue;
    const float value = track.Evaluate(time);
    switch (track.property) {
      case AnimatedProperty::PositionX:
        RectTransform::Of(*target).localPosition.x = value;
        break;
      case AnimatedProperty::PositionY:
        RectTransform::Of(*target).localPosition.y = value;
        break;
      case AnimatedProperty::ScaleX:
        RectTransform::Of(*target).localScale.x = value;
        break;
      case AnimatedProperty::ScaleY:
        RectTransform::Of(*target).localScale.y = value;
        break;
      case AnimatedProperty::Scale:
        RectTransform::Of(*target).localScale = {value, value};
        break;
      case AnimatedProperty::Rotation:
        RectTransform::Of(*target).rotation = value;
        break;
      case AnimatedProperty::Alpha:
        if (auto* image = target->Get<ImageView>()) image->color.a = value;
        if (auto* text = target->Get<TextLabel>()) text->color.a = value;
        break;
      case AnimatedProperty::Active:
        target->SetActive(value >= 0.5f);
        break;
    }
  }
}

void Animator::Finish() {
  // The end method may start another clip and so replace current_; this copy keeps the ended
  // clip's name available for onClipEnd.
  Clip clip = current_;
  Apply(clip->Duration());
  // Cleared before the end method is called, so that a Play made from there stays in effect.
  isPlaying_ = false;
  // The end method may destroy this animator, so the handle is checked before onClipEnd is
  // touched.
  WeakHandle<Animator> self(this);
  if (!clip->endMethod.empty() && !GetNode().SendMessage(clip->endMethod)) {
    Log::Error("Animation event " + clip->endMethod + " of clip \"" + clip->name + "\" on '" + GetNode().FullPath() +
               "': no component there has that method");
  }
  if (self) onClipEnd.Invoke(clip->name);
}

}  // namespace dp
