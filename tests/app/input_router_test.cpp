#include "app/input_router.h"
#include "app/sdl_backend.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/canvas_view.h"
#include "app/key_input.h"
#include "services/audio/mixer.h"
#include "services/device/back_key.h"
#include "services/engine/engine.h"
#include "services/ui/rect_transform.h"
#include "services/ui/text_input.h"

namespace dp {
namespace {

TEST(CanvasView, LetterboxesTheCanvasIntoAnyWindow) {
  struct Case {
    float width, height;
    Vec2 windowPoint;
    Vec2 canvasPoint;
  };
  const std::vector<Case> cases = {
      {1920, 1080, {960, 540}, {960, 540}},     {960, 540, {0, 0}, {0, 0}},  // half size, same proportions
      {2400, 1080, {240, 0}, {0, 0}},                                        // wider: bars left and right
      {1920, 1440, {1920, 1260}, {1920, 1080}},                              // taller: bars above and below
      {3840, 2160, {3840, 2160}, {1920, 1080}},                              // high density
  };
  for (const auto& c : cases) {
    const CanvasView view = CanvasView::Fit(c.width, c.height);
    const Vec2 got = view.ToCanvas(c.windowPoint);
    EXPECT_NEAR(got.x, c.canvasPoint.x, 1e-3) << c.width << "x" << c.height;
    EXPECT_NEAR(got.y, c.canvasPoint.y, 1e-3) << c.width << "x" << c.height;
  }
}

// Counts presses that reach a target.
class PressCounter : public PointerTarget {
 public:
  int downs = 0;
  int ups = 0;
  // What the latest press carried.
  std::optional<std::int64_t> arrivalNs;
  float pressure = -1;
  void OnPointerDown(const PointerEvent& event) override {
    ++downs;
    arrivalNs = event.arrivalNs;
    pressure = event.pressure;
  }
  void OnPointerUp(const PointerEvent&) override { ++ups; }
};

class InputRouterTest : public ::testing::Test {
 protected:
  InputRouterTest() {
    // Left half and right half of the canvas.
    left_ = AddPad("Left", {-480, 0});
    right_ = AddPad("Right", {480, 0});
    engine_.Step(0.02);
    router_.SetWindowSize(960, 540);
    BackKey::Reset();
  }

  PressCounter* AddPad(const char* name, Vec2 position) {
    Node& node = engine_.Screen().AddChild(name);
    auto& rect = RectTransform::Of(node);
    rect.localPosition = position;
    rect.size = {960, 1080};
    return &node.Add<PressCounter>();
  }

  static SDL_Event Finger(Uint32 type, SDL_FingerID finger, float x, float y, float pressure = 0) {
    SDL_Event event{};
    event.type = type;
    event.tfinger.fingerId = finger;
    event.tfinger.x = x;
    event.tfinger.y = y;
    event.tfinger.pressure = pressure;
    return event;
  }
  static SDL_Event Key(Uint32 type, SDL_Keycode key, int repeat = 0) {
    SDL_Event event{};
    event.type = type;
    event.key.keysym.sym = key;
    event.key.repeat = static_cast<Uint8>(repeat);
    return event;
  }

  Engine engine_{EngineOptions{.isHeadless = true}};
  UiInput ui_{engine_};
  KeyInput keys_;
  InputRouter router_{ui_, keys_};
  PressCounter* left_ = nullptr;
  PressCounter* right_ = nullptr;
};

TEST_F(InputRouterTest, TwoFingersHoldTwoElementsAtOnce) {
  router_.Dispatch(Finger(SDL_FINGERDOWN, 7, 0.25f, 0.5f));
  router_.Dispatch(Finger(SDL_FINGERDOWN, 9, 0.75f, 0.5f));
  EXPECT_EQ(left_->downs, 1);
  EXPECT_EQ(right_->downs, 1);
  EXPECT_TRUE(left_->IsPressed());
  EXPECT_TRUE(right_->IsPressed());

  router_.Dispatch(Finger(SDL_FINGERUP, 7, 0.25f, 0.5f));
  EXPECT_FALSE(left_->IsPressed());
  EXPECT_TRUE(right_->IsPressed());
  router_.Dispatch(Finger(SDL_FINGERUP, 9, 0.75f, 0.5f));
  EXPECT_EQ(right_->ups, 1);
}

TEST_F(InputRouterTest, AFingersPressureReachesWhatItPresses) {
  router_.Dispatch(Finger(SDL_FINGERDOWN, 7, 0.25f, 0.5f, 0.375f));
  EXPECT_FLOAT_EQ(left_->pressure, 0.375f);
  EXPECT_FALSE(left_->arrivalNs) << "a finger is handled as it arrives";
  router_.Dispatch(Finger(SDL_FINGERUP, 7, 0.25f, 0.5f));

  // The mouse measures no pressure.
  SDL_Event mouse{};
  mouse.type = SDL_MOUSEBUTTONDOWN;
  mouse.button.button = SDL_BUTTON_LEFT;
  mouse.button.x = 700;
  mouse.button.y = 100;
  router_.Dispatch(mouse);
  EXPECT_EQ(right_->pressure, 0.0f);
}

TEST_F(InputRouterTest, MouseMapsWindowPointsAndDropsMouseMadeFromTouches) {
  SDL_Event synthetic{};
  synthetic.type = SDL_MOUSEBUTTONDOWN;
  synthetic.button.which = SDL_TOUCH_MOUSEID;
  synthetic.button.button = SDL_BUTTON_LEFT;
  synthetic.button.x = 100;
  synthetic.button.y = 100;
  router_.Dispatch(synthetic);
  EXPECT_EQ(left_->downs, 0);

  SDL_Event mouse = synthetic;
  mouse.button.which = 0;
  mouse.button.x = 700;  // window 960 wide: the right half of the canvas
  router_.Dispatch(mouse);
  EXPECT_EQ(right_->downs, 1);
  EXPECT_EQ(left_->downs, 0);
}

// A touch pushed from another thread carries the moment it arrived, on the
// mixer's clock, to what it presses: what it plays is placed after that
// moment, not after the moment the loop took it off the queue, and it lands
// where it was aimed.
TEST_F(InputRouterTest, PushedTouchesAreStampedWithTheirArrival) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
  Mixer mixer;
  constexpr std::int64_t kMixerNow = 1'000'000'000;
  mixer.SetClock([] { return kMixerNow; });
  Mixer::SetCurrent(&mixer);
  constexpr std::int64_t kWaitedNs = 5'000'000;
  std::thread producer([] {
    const std::int64_t arrival = InputRouter::NowNs() - kWaitedNs;
    InputRouter::PushTouch(InputRouter::TouchPhase::Down, 3, {1440, 540}, arrival);
    InputRouter::PushTouch(InputRouter::TouchPhase::Up, 3, {1440, 540}, arrival);
  });
  producer.join();
  for (SDL_Event event; SDL_PollEvent(&event);) router_.Dispatch(event);
  EXPECT_EQ(right_->downs, 1);
  EXPECT_EQ(right_->ups, 1);
  EXPECT_EQ(left_->downs, 0);
  ASSERT_TRUE(right_->arrivalNs);
  EXPECT_LE(*right_->arrivalNs, kMixerNow - kWaitedNs);
  EXPECT_GT(*right_->arrivalNs, kMixerNow - kWaitedNs - 100'000'000);
  // The arrival travels with the press; the mixer's clock is always now.
  EXPECT_EQ(mixer.NowNs(), kMixerNow);
  Mixer::SetCurrent(nullptr);
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

TEST_F(InputRouterTest, KeysArriveByNameOnceWhileHeld) {
  std::vector<std::string> seen;
  keys_.OnKeyDown([&](const std::string& key) { seen.push_back("down " + key); });
  keys_.OnKeyUp([&](const std::string& key) { seen.push_back("up " + key); });
  router_.Dispatch(Key(SDL_KEYDOWN, SDLK_q));
  router_.Dispatch(Key(SDL_KEYDOWN, SDLK_q, 1));
  router_.Dispatch(Key(SDL_KEYUP, SDLK_q));
  router_.Dispatch(Key(SDL_KEYDOWN, SDLK_TAB));
  router_.Dispatch(Key(SDL_KEYDOWN, SDLK_F1));
  EXPECT_EQ(seen, (std::vector<std::string>{"down q", "up q", "down Tab", "down F1"}));
  EXPECT_EQ(InputRouter::KeyFromName("Back"), SDLK_AC_BACK);
  EXPECT_EQ(InputRouter::KeyFromName("q"), SDLK_q);
  EXPECT_EQ(InputRouter::KeyFromName("NoSuchKey"), SDLK_UNKNOWN);
}

TEST_F(InputRouterTest, LettersTypedIntoAFocusedFieldAreNoKeysOfTheBoard) {
  Node& node = engine_.Screen().AddChild("Field");
  auto& rect = RectTransform::Of(node);
  rect.localPosition = {-480, 300};
  rect.size = {400, 100};
  auto& field = node.Add<TextInput>();
  engine_.Step(0.02);
  std::vector<std::string> seen;
  keys_.OnKeyDown([&](const std::string& key) { seen.push_back(key); });

  // The field's centre is at (240, 120) of the half-size window.
  SDL_Event click{};
  click.type = SDL_MOUSEBUTTONDOWN;
  click.button.button = SDL_BUTTON_LEFT;
  click.button.x = 240;
  click.button.y = 120;
  router_.Dispatch(click);
  click.type = SDL_MOUSEBUTTONUP;
  router_.Dispatch(click);
  ASSERT_EQ(ui_.FocusedInput(), &field);
  router_.Dispatch(Key(SDL_KEYDOWN, SDLK_q));
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  text.text.text[0] = 'q';
  router_.Dispatch(text);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(field.Text(), "q");

  // A hidden field takes no keys: they reach the board again.
  node.SetActive(false);
  router_.Dispatch(Key(SDL_KEYDOWN, SDLK_w));
  EXPECT_EQ(seen, std::vector<std::string>{"w"});
}

TEST_F(InputRouterTest, BackKeyTappedBetweenFramesCountsForTheNextFrame) {
  for (SDL_Keycode back : {SDLK_ESCAPE, SDLK_AC_BACK}) {
    router_.Dispatch(Key(SDL_KEYDOWN, back));
    router_.Dispatch(Key(SDL_KEYUP, back));
    EXPECT_TRUE(BackKey::IsHeldThisFrame());
    EXPECT_TRUE(BackKey::WasPressedThisFrame());
    BackKey::EndFrame();
    EXPECT_FALSE(BackKey::IsHeldThisFrame());
  }
  // Held across frames: held every frame, pressed only in the first.
  router_.Dispatch(Key(SDL_KEYDOWN, SDLK_ESCAPE));
  BackKey::EndFrame();
  router_.Dispatch(Key(SDL_KEYDOWN, SDLK_ESCAPE, 1));
  EXPECT_TRUE(BackKey::IsHeldThisFrame());
  EXPECT_FALSE(BackKey::WasPressedThisFrame());
}

}  // namespace
}  // namespace dp
