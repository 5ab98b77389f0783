/*
 * Samples keyframe tracks and measures a clip's length. AddTrack sorts the keys, which lets
 * Evaluate search by bisection and Duration read just each track's last key, so keys put into
 * tracks by hand must already be in time order.
 */
#include "services/ui/animation_clip.h"

#include <algorithm>

namespace dp {

float AnimationClip::Track::Evaluate(double time) const {
  if (keys.empty()) return 0;
  if (time <= keys.front().time) return keys.front().value;
  if (time >= keys.back().time) return keys.back().value;
  // Past the guards above, time lies between two keys. With keys at 0 s (value 0) and 0.4 s (value
  // 1), time 0.1 gives t = 0.25 and the value 0.25.
  auto after = std::upper_bound(keys.begin(), keys.end(), time, [](double t, const Key& key) { return t < key.time; });
  const Key& b = *after;
  const Key& a = *(after - 1);
  const double span = b.time - a.time;
  if (span <= 0) return b.value;
  const double t = (time - a.time) / span;
  return static_cast<float>(a.value + (b.value - a.value) * t);
}

AnimationClip& AnimationClip::AddTrack(std::string path, AnimatedProperty property, std::vector<Key> keys) {
  // Stable, so keys that share a time keep the order given; a pair in mid-track makes a jump to
  // the later one's value.
  std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
  tracks.push_back({std::move(path), property, std::move(keys)});
  return *this;
}

double AnimationClip::Duration() const {
  double duration = 0;
  for (const auto& track : tracks) {
    if (!track.keys.empty()) duration = std::max(duration, track.keys.back().time);
  }
  return duration;
}

}  // namespace dp
