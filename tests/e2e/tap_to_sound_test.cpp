// A finger on a button reaches the mixer at once: the captured sound of a tap
// starts within one audio buffer of the frame the tap came before.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/automation_script.h"
#include "app/headless_loop.h"
#include "app/script_runner.h"
#include "services/audio/audio_clip.h"
#include "services/audio/audio_source.h"
#include "services/audio/mixer.h"
#include "services/engine/engine.h"
#include "services/ui/pointer_target.h"
#include "services/ui/rect_transform.h"
#include "services/ui/ui_input.h"

namespace dp {
namespace {

constexpr int kRate = 44100;
constexpr int kBuffer = 256;

// Plays its clip the moment a finger touches it, as a pad does, and notes the
// sample the mixer had reached then.
class SoundButton : public PointerTarget {
 public:
  explicit SoundButton(std::shared_ptr<const AudioClip> clip) : clip_(std::move(clip)) {}
  void OnPointerDown(const PointerEvent&) override {
    pressedAt.push_back(Mixer::Current()->RenderedFrames());
    source_.PlayOneShot(clip_);
  }
  std::vector<std::int64_t> pressedAt;

 private:
  std::shared_ptr<const AudioClip> clip_;
  AudioSource source_;
};

std::shared_ptr<const AudioClip> Level(float value) {
  auto clip = AudioClip::FromSamples(std::vector<float>(kRate / 10, value), 1, kRate);
  EXPECT_TRUE(clip);
  return *clip;
}

class TapToSoundTest : public ::testing::Test {
 protected:
  TapToSoundTest() {
    capture_ =
        (std::filesystem::temp_directory_path() / ("drumpads_tap_" + std::to_string(::getpid()) + ".wav")).string();
    Mixer::SetCurrent(&mixer_);
    padA_ = AddButton("PadA", {-400, 0}, Level(0.2f));
    padB_ = AddButton("PadB", {400, 0}, Level(0.4f));
  }
  ~TapToSoundTest() override {
    Mixer::SetCurrent(nullptr);
    std::filesystem::remove(capture_);
  }

  SoundButton* AddButton(const char* name, Vec2 position, std::shared_ptr<const AudioClip> clip) {
    Node& node = engine_.Screen().AddChild(name);
    auto& rect = RectTransform::Of(node);
    rect.localPosition = position;
    rect.size = {300, 300};
    return &node.Add<SoundButton>(std::move(clip));
  }

  // The left channel of everything the mixer played while the script ran.
  std::vector<float> Play(const std::string& text) {
    EXPECT_TRUE(mixer_.StartCapture(capture_));
    captureStart_ = mixer_.RenderedFrames();
    auto script = AutomationScript::Parse(text, "taps.txt");
    EXPECT_TRUE(script);
    ScriptRunner runner(std::move(*script), engine_, ui_, {});
    HeadlessLoop loop(engine_, mixer_);
    EXPECT_EQ(loop.FramesPerStep(), 882);
    for (int frame = 0; frame < 200 && !runner.IsDone(); ++frame) {
      loop.StepFrame();
      auto ran = runner.RunDue();
      EXPECT_TRUE(ran) << ran.error().message;
    }
    loop.StepFrame();
    EXPECT_TRUE(mixer_.StopCapture());
    auto clip = AudioClip::Decode(capture_);
    EXPECT_TRUE(clip) << clip.error().message;
    std::vector<float> left;
    for (std::int64_t i = 0; i < (*clip)->frames(); ++i) left.push_back((*clip)->data()[i * (*clip)->channels()]);
    return left;
  }

  // The mixer's sample of the first sound in the capture at or after the
  // mixer's sample from; -1 for none.
  std::int64_t OnsetAfter(const std::vector<float>& left, std::int64_t from) const {
    for (auto i = static_cast<std::size_t>(std::max<std::int64_t>(from - captureStart_, 0)); i < left.size(); ++i) {
      if (std::abs(left[i]) > 1e-4f) return captureStart_ + static_cast<std::int64_t>(i);
    }
    return -1;
  }
  float LevelAt(const std::vector<float>& left, std::int64_t sample) const {
    return left.at(static_cast<std::size_t>(sample - captureStart_));
  }

  Mixer mixer_{MixerConfig{.sampleRate = kRate, .bufferFrames = kBuffer}};
  Engine engine_{EngineOptions{.isHeadless = true, .targetFrameRate = 50}};
  UiInput ui_{engine_};
  std::string capture_;
  std::int64_t captureStart_ = 0;
  SoundButton* padA_ = nullptr;
  SoundButton* padB_ = nullptr;
};

TEST_F(TapToSoundTest, TapIsHeardWithinOneBufferOfItsFrame) {
  const auto left = Play("wait 0.2\ntap PadA\nwait 0.3\n");
  ASSERT_EQ(padA_->pressedAt.size(), 1u);
  const std::int64_t tap = padA_->pressedAt[0];
  EXPECT_EQ(tap % 882, 0) << "the tap came between two frames";
  const std::int64_t onset = OnsetAfter(left, 0);
  ASSERT_GE(onset, tap) << "no sound, or sound before the tap";
  EXPECT_LE(onset - tap, mixer_.fixedDelayFrames());
  EXPECT_GT(LevelAt(left, onset + 100), 0.05f);
}

TEST_F(TapToSoundTest, TwoFingersOnTwoButtonsGiveBothSounds) {
  const auto alone = Play("wait 0.1\ntap PadA\nwait 0.3\n");
  const std::int64_t onsetAlone = OnsetAfter(alone, 0);
  ASSERT_GE(onsetAlone, 0);
  const float levelA = LevelAt(alone, onsetAlone + 100);

  const auto both = Play("down PadA\ndown PadB\nwait 0.2\nup PadA\nup PadB\nwait 0.1\n");
  ASSERT_EQ(padA_->pressedAt.size(), 2u);
  ASSERT_EQ(padB_->pressedAt.size(), 1u);
  const std::int64_t pressed = padB_->pressedAt[0];
  EXPECT_EQ(padA_->pressedAt[1], pressed) << "both fingers came down between the same two frames";
  const std::int64_t onset = OnsetAfter(both, 0);
  ASSERT_GE(onset, pressed);
  EXPECT_LE(onset - pressed, mixer_.fixedDelayFrames());
  // Pad B's clip is twice pad A's: together they are three times pad A alone.
  EXPECT_NEAR(LevelAt(both, onset + 100), 3 * levelA, 1e-3);
}

}  // namespace
}  // namespace dp
