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
#include "services/ui/button.h"
#include "services/ui/image_view.h"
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
  // The bars follow from centring the scaled canvas. At 2400 × 1080 the scale is 1 and (2400 −
  // 1920) / 2 = 240 is left on each side; at 1920 × 1440 the bars are 180 high, so the canvas ends
  // at 180 + 1080 = 1260.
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
    // At half size, window point (700, 100) is canvas point (1400, 200).
    router_.SetWindowSize(960, 540);
    // The key state is static and would otherwise carry over from the test before.
    BackKey::Reset();
  }

  PressCounter* AddPad(const char* name, Vec2 position) {
    Node& node = engine_.Screen().AddChild(name);
    auto& rect = RectTransform::Of(node);
    // Positions count from the canvas centre, so x = -480 with a width of 960 covers canvas x from
    // 0 to 960.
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

  // The order of these members matters: ui_ is built on engine_, and router_ on ui_ and keys_.
  // They are destroyed in reverse.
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

  // Lifting one finger must release only the element that this finger holds.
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
  // SDL marks mouse events it makes from touches with this id. If they were let through, one touch
  // would press twice. The point lies on the left pad, so a press would be noticed.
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
  // An automatic repeat, which must not add a second "down q".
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
  // The field sits at (-480, 300) from the centre with y pointing up: canvas (960 − 480, 540 −
  // 300) = (480, 240), halved for the window.
  click.button.x = 240;
  click.button.y = 120;
  router_.Dispatch(click);
  click.type = SDL_MOUSEBUTTONUP;
  router_.Dispatch(click);
  ASSERT_EQ(ui_.FocusedInput(), &field);
  // Typing a letter yields both a key event and a text event. Only the text may change the field,
  // so it holds one "q" and not two.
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

// A dialog's backdrop over the whole canvas keeps the presses of keys from
// the board, whatever of the dialog lies at its middle; releases still come,
// so a pad held when it opened is let go.
TEST_F(InputRouterTest, ADialogOverTheCanvasKeepsKeyPressesFromTheBoard) {
  std::vector<std::string> seen;
  std::vector<std::string> commands;
  keys_.OnKeyDown([&](const std::string& key) { seen.push_back("down " + key); });
  keys_.OnKeyUp([&](const std::string& key) { seen.push_back("up " + key); });
  keys_.OnKeyDown([&](const std::string& key) { commands.push_back(key); }, KeyInput::Reach::OverDialogs);
  router_.Dispatch(Key(SDL_KEYDOWN, SDLK_a));

  Node& dialog = engine_.Screen().AddChild("Dialog");
  RectTransform::Of(dialog).size = {1920, 1080};
  dialog.Add<ImageView>().blocksPointer = true;
  Node& row = dialog.AddChild("Row");
  RectTransform::Of(row).size = {800, 200};
  row.Add<Button>();
  engine_.Step(0.02);
  router_.Dispatch(Key(SDL_KEYDOWN, SDLK_q));
  router_.Dispatch(Key(SDL_KEYUP, SDLK_a));
  router_.Dispatch(Key(SDL_KEYUP, SDLK_q));
  router_.Dispatch(Key(SDL_KEYDOWN, SDLK_LSHIFT));
  EXPECT_TRUE(keys_.IsDown("Left Shift")) << "a kept key is still known to be held";
  router_.Dispatch(Key(SDL_KEYUP, SDLK_LSHIFT));
  // A text field in the dialog keeps even the commands.
  Node& fieldNode = dialog.AddChild("Field");
  RectTransform::Of(fieldNode).size = {400, 100};
  RectTransform::Of(fieldNode).localPosition = {0, 300};
  fieldNode.Add<TextInput>();
  SDL_Event click{};
  click.type = SDL_MOUSEBUTTONDOWN;
  click.button.button = SDL_BUTTON_LEFT;
  click.button.x = 480;
  click.button.y = 120;
  router_.Dispatch(click);
  click.type = SDL_MOUSEBUTTONUP;
  router_.Dispatch(click);
  ASSERT_NE(ui_.FocusedInput(), nullptr);
  router_.Dispatch(Key(SDL_KEYDOWN, SDLK_z));
  router_.Dispatch(Key(SDL_KEYUP, SDLK_z));
  EXPECT_EQ(commands, (std::vector<std::string>{"a", "q", "Left Shift"})) << "commands over a dialog, not a field";
  fieldNode.SetActive(false);

  // A panel that covers part of the canvas is no dialog of the whole board.
  RectTransform::Of(dialog).size = {1920, 300};
  router_.Dispatch(Key(SDL_KEYDOWN, SDLK_w));
  dialog.SetActive(false);
  router_.Dispatch(Key(SDL_KEYDOWN, SDLK_e));
  EXPECT_EQ(seen, (std::vector<std::string>{"down a", "up a", "up q", "up Left Shift", "up z", "down w", "down e"}));
}

// Enter ends the edit and presses the confirming button of the popup on
// top, never one under another dialog, nor a button that does not confirm.
TEST_F(InputRouterTest, EnterPressesTheConfirmingButtonOfThePopupOnTop) {
  const auto addPopup = [this](const char* name) -> Button& {
    Node& popup = engine_.Screen().AddChild(name);
    RectTransform::Of(popup).size = {1920, 1080};
    popup.Add<ImageView>().blocksPointer = true;
    Node& ok = popup.AddChild("btnOk");
    RectTransform::Of(ok).size = {300, 100};
    RectTransform::Of(ok).localPosition = {-200, -200};
    return ok.Add<Button>();
  };
  Button& under = addPopup("Under");
  under.confirmsOnEnter = true;
  Button& over = addPopup("Over");
  Node& field = over.GetNode().Parent()->AddChild("Field");
  RectTransform::Of(field).size = {400, 100};
  auto& input = field.Add<TextInput>();
  std::vector<std::string> clicks;
  under.onClick.AddListener([&] { clicks.push_back("under"); });
  over.onClick.AddListener([&] { clicks.push_back("over"); });
  input.onEndEdit.AddListener([&](const std::string&) { clicks.push_back("edit ended"); });
  engine_.Step(0.02);

  router_.Dispatch(Key(SDL_KEYDOWN, SDLK_RETURN));
  EXPECT_TRUE(clicks.empty()) << "the popup on top confirms nothing, the one under it is covered";
  over.confirmsOnEnter = true;
  // A click on the field (the canvas's middle) gives it the focus.
  SDL_Event click{};
  click.type = SDL_MOUSEBUTTONDOWN;
  click.button.button = SDL_BUTTON_LEFT;
  click.button.x = 480;
  click.button.y = 270;
  router_.Dispatch(click);
  click.type = SDL_MOUSEBUTTONUP;
  router_.Dispatch(click);
  ASSERT_EQ(ui_.FocusedInput(), &input);
  router_.Dispatch(Key(SDL_KEYDOWN, SDLK_RETURN, 1));
  EXPECT_TRUE(clicks.empty()) << "a held Enter repeats nothing";
  router_.Dispatch(Key(SDL_KEYUP, SDLK_RETURN));
  router_.Dispatch(Key(SDL_KEYDOWN, SDLK_KP_ENTER));
  over.GetNode().Parent()->SetActive(false);
  router_.Dispatch(Key(SDL_KEYDOWN, SDLK_RETURN));
  EXPECT_EQ(clicks, (std::vector<std::string>{"edit ended", "over", "under"}));
}

// However the window is sized, scaled or letterboxed, a press at a pad's
// place in the window lands on that pad.
TEST_F(InputRouterTest, AfterAResizeAPressAtAPadsScaledPlaceHitsThatPad) {
  struct Case {
    int width, height;
  };
  const Case cases[] = {{960, 540}, {1920, 1080}, {3840, 2160}, {2560, 1080}, {1280, 1024}, {333, 187}};
  for (const Case& c : cases) {
    router_.SetWindowSize(c.width, c.height);
    const CanvasView view = CanvasView::Fit(static_cast<float>(c.width), static_cast<float>(c.height));
    // The pads' centres, and points near their shared edge (a window point
    // of the smallest window spans some six canvas units).
    for (const auto& [canvas, pad] : {std::pair{Vec2{480, 540}, left_}, std::pair{Vec2{1440, 540}, right_},
                                      std::pair{Vec2{975, 10}, right_}, std::pair{Vec2{945, 1070}, left_}}) {
      const Vec2 at = view.ToOutput(canvas);
      const int before = pad->downs;
      SDL_Event mouse{};
      mouse.type = SDL_MOUSEBUTTONDOWN;
      mouse.button.button = SDL_BUTTON_LEFT;
      mouse.button.x = static_cast<int>(at.x);
      mouse.button.y = static_cast<int>(at.y);
      router_.Dispatch(mouse);
      mouse.type = SDL_MOUSEBUTTONUP;
      router_.Dispatch(mouse);
      EXPECT_EQ(pad->downs, before + 1) << c.width << "x" << c.height << " at canvas " << canvas.x << "," << canvas.y;
      // A finger gives its place as fractions of the window.
      router_.Dispatch(
          Finger(SDL_FINGERDOWN, 4, at.x / static_cast<float>(c.width), at.y / static_cast<float>(c.height)));
      router_.Dispatch(
          Finger(SDL_FINGERUP, 4, at.x / static_cast<float>(c.width), at.y / static_cast<float>(c.height)));
      EXPECT_EQ(pad->downs, before + 2) << c.width << "x" << c.height << " finger";
    }
  }
}

TEST_F(InputRouterTest, BackKeyTappedBetweenFramesCountsForTheNextFrame) {
  for (SDL_Keycode back : {SDLK_ESCAPE, SDLK_AC_BACK}) {
    router_.Dispatch(Key(SDL_KEYDOWN, back));
    // The release comes before the frame ends, yet the tap must still be seen by code that asks
    // once per frame.
    router_.Dispatch(Key(SDL_KEYUP, back));
    EXPECT_TRUE(BackKey::IsHeldThisFrame());
    EXPECT_TRUE(BackKey::WasPressedThisFrame());
    BackKey::EndFrame();
    EXPECT_FALSE(BackKey::IsHeldThisFrame());
  }
  // Held across frames: held every frame, pressed only in the first.
  router_.Dispatch(Key(SDL_KEYDOWN, SDLK_ESCAPE));
  BackKey::EndFrame();
  // The repeat of a held key keeps it held but is not a new press.
  router_.Dispatch(Key(SDL_KEYDOWN, SDLK_ESCAPE, 1));
  EXPECT_TRUE(BackKey::IsHeldThisFrame());
  EXPECT_FALSE(BackKey::WasPressedThisFrame());
}

}  // namespace
}  // namespace dp
