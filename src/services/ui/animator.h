#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "services/engine/cloneable_component.h"
#include "services/ui/animation_clip.h"
#include "services/ui/event.h"

namespace dp {

// Plays clips on its node: one state per trigger or per value of a boolean
// parameter, each mapped to a clip.
//
//   animator.MapTrigger("Open", openClip);
//   animator.MapTrigger("Close", closeClip);   // closeClip->endMethod = "OnCloseComplete"
//   animator.MapBool("Pads_1", true, showGroup1);
//   animator.MapBool("Pads_1", false, showGroup2);
//
// SetTrigger plays the clip mapped to that trigger from its start (again, if
// it is already playing); SetBool plays the clip mapped to the new value when
// the value changes. A trigger with nothing mapped does nothing; a boolean
// value is always remembered. The clip's first pose is applied at once; the
// clip then advances on the engine's scaled clock in the animator's updates,
// and pauses while the node is not live. At the end of a clip that does not loop, its
// last pose is applied, then the method named by the clip's endMethod is
// called on the node's components, then onClipEnd runs with the clip's name.
//
// Main thread only.
class Animator : public CloneableComponent<Animator> {
 public:
  using Clip = std::shared_ptr<const AnimationClip>;

  // Mapping the same trigger or value again replaces its clip.
  void MapTrigger(std::string trigger, Clip clip);
  void MapBool(std::string parameter, bool value, Clip clip);

  void SetTrigger(std::string_view trigger);
  void SetBool(std::string_view parameter, bool value);
  bool GetBool(std::string_view parameter) const;

  void Play(Clip clip);
  void Stop();
  bool IsPlaying() const { return isPlaying_; }
  const AnimationClip* CurrentClip() const { return current_.get(); }

  Event<const std::string&> onClipEnd;

  void OnEnable() override;
  void Update() override;

 private:
  struct Mapping {
    std::string name;
    bool isTrigger = true;
    bool value = false;
    Clip clip;
  };
  struct Parameter {
    std::string name;
    bool value = false;
  };
  void Map(Mapping mapping);
  const Mapping* FindMapping(std::string_view name, bool isTrigger, bool value) const;
  void Apply(double time);
  void Finish();

  std::vector<Mapping> mappings_;
  std::vector<Parameter> parameters_;
  Clip current_;
  bool isPlaying_ = false;
  double elapsed_ = 0;
  double lastClockTime_ = 0;
};

}  // namespace dp
