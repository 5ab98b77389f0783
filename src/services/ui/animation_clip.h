#pragma once

#include <string>
#include <vector>

namespace dp {

// What a track of a clip moves.
enum class AnimatedProperty {
  PositionX,  // RectTransform localPosition
  PositionY,
  ScaleX,  // RectTransform localScale
  ScaleY,
  Scale,  // both scale axes at once
  Rotation,
  Alpha,   // the alpha of the node's ImageView tint and TextLabel colour
  Active,  // shown at 0.5 and above, hidden below
};

// A short animation: tracks of keyframes, each moving one property of the
// animator's node or of a node below it (path relative to the animator's
// node, "" for the node itself). Values are interpolated linearly between
// keys and held before the first and after the last. The clip lasts until its
// last key; when a clip that does not loop ends, the animator calls the
// method named endMethod on its node's components (a dialog's
// "OnCloseComplete"). Plain data: any thread; animators share clips.
class AnimationClip {
 public:
  struct Key {
    double time = 0;
    float value = 0;
  };
  struct Track {
    std::string path;
    AnimatedProperty property = AnimatedProperty::Alpha;
    std::vector<Key> keys;
    float Evaluate(double time) const;
  };

  std::string name;
  std::vector<Track> tracks;
  bool isLooping = false;
  std::string endMethod;

  // Adds a track; keys are sorted by time.
  AnimationClip& AddTrack(std::string path, AnimatedProperty property, std::vector<Key> keys);
  double Duration() const;
};

}  // namespace dp
