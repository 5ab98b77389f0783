/*
 * Drives an Animator on a headless engine, frame by frame, and reads the results off the nodes it
 * animates. A trigger or a changed boolean starts the clip mapped to it, Engine::Step moves the
 * clip forward, and at its end the clip calls a method by name on the node and raises onClipEnd.
 * The fixture builds a dialog node with one child called Panel, which the clips address by path.
 */
#include "services/ui/animator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "services/engine/engine.h"
#include "services/ui/image_view.h"
#include "services/ui/rect_transform.h"

namespace dp {
namespace {

// A dialog as the screens have them: "Open" fades it in, "Close" slides it
// out and calls OnCloseComplete, which hides it.
class Dialog : public Component {
 public:
  Dialog() {
    // The name has to match the clip's endMethod exactly, as the string is the only link between
    // the two.
    RegisterMethod("OnCloseComplete", [this] {
      closedAt = Engine::Current().FrameCount();
      GetNode().SetActive(false);
    });
  }
  // Zero means not closed yet; the tests reset it before each run.
  std::uint64_t closedAt = 0;
};

// Keys are pairs of time and value. The empty path animates the Animator's own node, while "Panel"
// names a child below it.
std::shared_ptr<AnimationClip> CloseClip(double seconds) {
  auto clip = std::make_shared<AnimationClip>();
  clip->name = "Close";
  clip->endMethod = "OnCloseComplete";
  clip->AddTrack("", AnimatedProperty::PositionY, {{0, 0}, {seconds, -1000}});
  clip->AddTrack("Panel", AnimatedProperty::Alpha, {{0, 1}, {seconds, 0}});
  return clip;
}

class AnimatorTest : public ::testing::Test {
 protected:
  AnimatorTest() {
    dialogNode.Add<Dialog>();
    dialogNode.AddChild("Panel").Add<ImageView>();
  }
  Engine engine{EngineOptions{.isHeadless = true}};
  // Both references point into the engine, so it must be declared before them. The constructor
  // body runs after all three and adds the remaining components.
  Node& dialogNode = engine.Screen().AddChild("KitDialog");
  Animator& animator = dialogNode.Add<Animator>();
};

TEST_F(AnimatorTest, CloseCallsOnCloseCompleteOnTheFrameThatEndsTheClip) {
  struct Case {
    const char* name;
    double clipSeconds;
    double frameSeconds;
    std::uint64_t framesToEnd;
  };
  // The clip ends on the first frame that reaches its length: 0.25 / 0.02 is 12.5, so frame 13.
  // Since 1/60 has no exact binary form, the last case also shows that rounding must not cost an
  // extra frame.
  const Case cases[] = {
      {"0.3 s in frames of 0.1 s", 0.3, 0.1, 3},
      {"0.25 s at 50 frames per second", 0.25, 0.02, 13},
      {"0.5 s at 60 frames per second", 0.5, 1.0 / 60, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case ended with the dialog hidden.
    dialogNode.SetActive(true);
    auto* dialog = dialogNode.Get<Dialog>();
    dialog->closedAt = 0;
    std::vector<std::string> ended;
    // The listener writes to a vector local to this pass, so it is removed again before the vector
    // goes away.
    const int listener = animator.onClipEnd.AddListener([&](const std::string& clip) { ended.push_back(clip); });
    animator.MapTrigger("Close", CloseClip(c.clipSeconds));
    const std::uint64_t start = engine.FrameCount();
    animator.SetTrigger("Close");
    // Runs one frame fewer than needed, to show that nothing closes early.
    for (std::uint64_t i = 1; i < c.framesToEnd; ++i) engine.Step(c.frameSeconds);
    EXPECT_EQ(dialog->closedAt, 0u);
    EXPECT_TRUE(dialogNode.IsActiveSelf());
    engine.Step(c.frameSeconds);
    EXPECT_EQ(dialog->closedAt, start + c.framesToEnd);
    EXPECT_FALSE(dialogNode.IsActiveSelf());
    EXPECT_FLOAT_EQ(RectTransform::Of(dialogNode).localPosition.y, -1000) << "the last pose is applied first";
    EXPECT_EQ(ended, std::vector<std::string>{"Close"});
    animator.onClipEnd.RemoveListener(listener);
  }
}

TEST_F(AnimatorTest, AClipMovesItsPropertiesBetweenKeysOnTheScaledClock) {
  animator.MapTrigger("Close", CloseClip(0.4));
  animator.SetTrigger("Close");
  EXPECT_FLOAT_EQ(dialogNode.FindChild("Panel")->Get<ImageView>()->color.a, 1) << "first pose at once";
  engine.Step(0.1);
  // A quarter of the 0.4 s has passed, so y is a quarter of the way to -1000.
  EXPECT_FLOAT_EQ(RectTransform::Of(dialogNode).localPosition.y, -250);
  engine.SetTimeScale(0.5);
  // At half speed 0.2 s counts as 0.1 s, which brings the clip to 0.2 of 0.4 s, the halfway pose.
  engine.Step(0.2);
  EXPECT_FLOAT_EQ(RectTransform::Of(dialogNode).localPosition.y, -500);
  EXPECT_NEAR(dialogNode.FindChild("Panel")->Get<ImageView>()->color.a, 0.5f, 1e-6f);
  // Triggered again while it plays: starts over.
  animator.SetTrigger("Close");
  EXPECT_FLOAT_EQ(RectTransform::Of(dialogNode).localPosition.y, 0);
}

TEST_F(AnimatorTest, ABooleanPlaysItsClipOnlyWhenItsValueChanges) {
  auto show = std::make_shared<AnimationClip>();
  show->name = "ShowGroup1";
  show->AddTrack("Panel", AnimatedProperty::Active, {{0, 1}});
  auto hide = std::make_shared<AnimationClip>();
  hide->name = "ShowGroup2";
  hide->AddTrack("Panel", AnimatedProperty::Active, {{0, 0}});
  animator.MapBool("Pads_1", true, show);
  animator.MapBool("Pads_1", false, hide);
  Node& panel = *dialogNode.FindChild("Panel");

  animator.SetBool("Pads_1", false);  // already false: nothing plays
  EXPECT_EQ(animator.CurrentClip(), nullptr);
  animator.SetBool("Pads_1", true);
  EXPECT_EQ(animator.CurrentClip(), show.get());
  // Switched off by hand so that a replay of the show clip would be noticed: setting true again
  // must leave it off.
  panel.SetActive(false);
  animator.SetBool("Pads_1", true);
  EXPECT_FALSE(panel.IsActiveSelf());
  animator.SetBool("Pads_1", false);
  EXPECT_FALSE(panel.IsActiveSelf());
  animator.SetBool("Pads_1", true);
  EXPECT_TRUE(panel.IsActiveSelf());
  EXPECT_TRUE(animator.GetBool("Pads_1"));
  // A boolean that was never set or mapped reads as false.
  EXPECT_FALSE(animator.GetBool("Edit"));
  // A trigger without a clip is ignored and leaves the current one in place.
  animator.SetTrigger("NotMapped");
  EXPECT_EQ(animator.CurrentClip(), show.get());
}

}  // namespace
}  // namespace dp
