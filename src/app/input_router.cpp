/*
 * Turns SDL events into calls on the UI, the key listeners and the back key. Dispatch sorts events
 * by type: window points go through the fitted canvas view, pushed touches already carry canvas
 * points, and keys go to OnKey. The constructor installs a keeper in KeyInput, so a key press
 * there asks back here whether a text field or dialog holds the keys. SetWindowSize has to follow
 * the window, because mouse and finger points are both mapped by what it stores.
 */
#include "app/input_router.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <optional>

#include "app/key_input.h"
#include "app/sdl_backend.h"
#include "services/audio/mixer.h"
#include "services/device/back_key.h"
#include "services/ui/button.h"
#include "services/ui/image_view.h"
#include "services/ui/rect_transform.h"
#include "services/ui/text_input.h"

namespace dp {
namespace {

// Canvas units scrolled by one notch of the wheel.
constexpr float kWheelStep = 60;

bool IsBack(SDL_Keycode key) { return key == SDLK_ESCAPE || key == SDLK_AC_BACK; }

// A dialog's backdrop: an image over the whole canvas that takes every press.
bool IsBackdrop(const Node& node) {
  const auto* image = node.Get<ImageView>();
  if (image == nullptr || !image->blocksPointer) return false;
  const CanvasRect box = RectTransform::CanvasRectOf(node);
  constexpr float kSlack = 1;
  return box.x <= kSlack && box.y <= kSlack && box.x + box.width >= kCanvasWidth - kSlack &&
         box.y + box.height >= kCanvasHeight - kSlack;
}

// The last active button in drawing order that confirms on Enter: the one on top.
Button* TopConfirmingButton(Node& node) {
  if (!node.IsActiveSelf()) return nullptr;
  // Children are searched before their parent and from last to first, the reverse of drawing
  // order, so the first button found is the topmost. The unsigned index is tested before it drops,
  // so a node without children skips the loop.
  for (std::size_t i = node.ChildCount(); i-- > 0;) {
    if (Button* found = TopConfirmingButton(node.Child(i))) return found;
  }
  auto* button = node.Get<Button>();
  return button != nullptr && button->confirmsOnEnter ? button : nullptr;
}

}  // namespace

InputRouter::InputRouter(UiInput& ui, KeyInput& keys) : ui_(ui), keys_(keys) {
  keys_.SetKeeper([this] { return KeepsKeys(); });
}

// The keeper holds a plain pointer to this router, so it must go before the router does, or the
// next key press would call into a dead object.
InputRouter::~InputRouter() { keys_.SetKeeper({}); }

KeyInput::Kept InputRouter::KeepsKeys() const {
  // The field is tested first because TextField is the stricter answer: a field inside a dialog
  // silences the listeners that reach over dialogs too.
  if (const TextInput* typing = ui_.FocusedInput(); typing && typing->AcceptsPointer())
    return KeyInput::Kept::TextField;
  // A press at the middle of the canvas that lands in a dialog: the keys are
  // the dialog's as well.
  for (const Node* hit = ui_.HitTest({kCanvasWidth / 2, kCanvasHeight / 2}); hit != nullptr; hit = hit->Parent()) {
    if (IsBackdrop(*hit)) return KeyInput::Kept::Dialog;
  }
  return KeyInput::Kept::None;
}

void InputRouter::ConfirmTopPopup() {
  const std::vector<Node*> roots = ui_.Roots();
  for (auto root = roots.rbegin(); root != roots.rend(); ++root) {
    Button* button = *root != nullptr ? TopConfirmingButton(**root) : nullptr;
    // Only the topmost root with a confirming button gets a try: if that button turns out to be
    // covered, Enter presses nothing rather than one further down.
    if (button == nullptr) continue;
    // A popup under another dialog is not confirmed from behind it.
    const CanvasRect box = RectTransform::CanvasRectOf(button->GetNode());
    const Node* hit = ui_.HitTest({box.x + box.width / 2, box.y + box.height / 2});
    if (hit != nullptr && (hit == &button->GetNode() || hit->IsDescendantOf(button->GetNode()))) button->Click();
    return;
  }
}

std::int64_t InputRouter::NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

Uint32 InputRouter::TouchEventType() {
  // Registered once, on first use, and the initialisation is thread-safe, so the threads that push
  // and the loop that dispatches agree on one type.
  static const Uint32 type = SDL_RegisterEvents(1);
  return type;
}

bool InputRouter::PushTouch(TouchPhase phase, int pointer, Vec2 point, std::int64_t arrivalNs) {
  const Uint32 type = TouchEventType();
  if (type == static_cast<Uint32>(-1)) return false;
  SDL_Event event{};
  event.type = type;
  // The phase takes the low two bits and the pointer the rest: pointer 3 going Up gives 3 * 4 + 2
  // = 14, which OnPushedTouch splits back into phase 2 and id 100003.
  event.user.code = (pointer << 2) | static_cast<int>(phase);
  event.user.data1 = reinterpret_cast<void*>(static_cast<std::intptr_t>(arrivalNs));
  std::uint64_t packed = 0;
  static_assert(sizeof(float) * 2 == sizeof packed && sizeof(void*) == sizeof packed);
  const float coordinates[2] = {point.x, point.y};
  std::memcpy(&packed, coordinates, sizeof packed);
  event.user.data2 = reinterpret_cast<void*>(static_cast<std::uintptr_t>(packed));
  return SDL_PushEvent(&event) == 1;
}

void InputRouter::OnPushedTouch(const SDL_UserEvent& touch) {
  const auto arrivalNs = static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(touch.data1));
  const auto packed = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(touch.data2));
  float coordinates[2];
  std::memcpy(coordinates, &packed, sizeof packed);
  const Vec2 point{coordinates[0], coordinates[1]};
  const int pointer = kPushedPointerBase + (touch.code >> 2);
  const auto phase = static_cast<TouchPhase>(touch.code & 3);
  // The mixer's clock need not be the monotonic one (a headless run counts
  // samples): the touch is as far back on it as it is on ours.
  std::optional<std::int64_t> arrivalOnMixer;
  // With the mixer at 500 ms and a touch stamped 3 ms ago, the arrival is 497 ms. A stamp ahead of
  // the clock counts as no delay, and without a mixer the arrival stays empty.
  if (Mixer* mixer = Mixer::Current()) arrivalOnMixer = mixer->NowNs() - std::max<std::int64_t>(0, NowNs() - arrivalNs);
  switch (phase) {
    case TouchPhase::Down:
      ui_.PointerDown(pointer, point, 0, arrivalOnMixer);
      break;
    case TouchPhase::Move:
      ui_.PointerMove(pointer, point);
      break;
    case TouchPhase::Up:
      ui_.PointerUp(pointer, point);
      break;
  }
}

void InputRouter::SetWindowSize(int width, int height) {
  windowWidth_ = width;
  windowHeight_ = height;
  view_ = CanvasView::Fit(static_cast<float>(width), static_cast<float>(height));
}

std::string InputRouter::KeyName(SDL_Keycode key) {
  std::string name = SDL_GetKeyName(key);
  // Only one-byte names are lowered: "Q" becomes "q", while "Tab" stays. tolower is undefined for
  // a negative char, hence the cast.
  if (name.size() == 1) name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
  return name;
}

SDL_Keycode InputRouter::KeyFromName(const std::string& name) {
  if (name == "Back") return SDLK_AC_BACK;
  return SDL_GetKeyFromName(name.c_str());
}

int InputRouter::FingerPointer(SDL_FingerID finger, bool allocate) {
  if (auto found = fingers_.find(finger); found != fingers_.end()) return found->second;
  if (!allocate) return -1;
  // The lowest free id is taken: with fingers on 1 and 2, lifting the first frees 1 for the next
  // finger. A motion or lift whose press was never seen gets -1 instead.
  int id = 1;
  const auto isTaken = [this](int candidate) {
    for (const auto& [_, used] : fingers_) {
      if (used == candidate) return true;
    }
    return false;
  };
  while (isTaken(id)) ++id;
  fingers_[finger] = id;
  return id;
}

void InputRouter::OnKey(const SDL_KeyboardEvent& key, bool isDown) {
  const SDL_Keycode code = key.keysym.sym;
  // No return follows, so Escape and the back key also reach KeyInput under their own names.
  if (IsBack(code)) {
    if (isDown) {
      BackKey::Press();
    } else {
      BackKey::Release();
    }
  }
  if (isDown) {
    // Editing keys repeat while held, as in any text field.
    if (code == SDLK_BACKSPACE) ui_.Backspace();
    // Held Enter counts once, so the repeats do not confirm another popup that opens after the
    // first.
    if ((code == SDLK_RETURN || code == SDLK_KP_ENTER) && key.repeat == 0) {
      ui_.Enter();
      ConfirmTopPopup();
    }
    // KeyInput holds the press back from the board while a field or a dialog keeps it.
    if (key.repeat == 0) keys_.KeyDown(KeyName(code));
  } else {
    keys_.KeyUp(KeyName(code));
  }
}

bool InputRouter::Dispatch(const SDL_Event& event) {
  if (event.type == TouchEventType()) {
    OnPushedTouch(event.user);
    return true;
  }
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) return true;
      if (event.type == SDL_MOUSEBUTTONDOWN) {
        ui_.PointerDown(0, FromWindow(static_cast<float>(event.button.x), static_cast<float>(event.button.y)));
      } else {
        ui_.PointerUp(0, FromWindow(static_cast<float>(event.button.x), static_cast<float>(event.button.y)));
      }
      return true;
    case SDL_MOUSEMOTION:
      if (event.motion.which == SDL_TOUCH_MOUSEID || !ui_.IsPressing(0)) return true;
      ui_.PointerMove(0, FromWindow(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)));
      return true;
    case SDL_MOUSEWHEEL:
      if (event.wheel.which == SDL_TOUCH_MOUSEID) return true;
      {
        int x = 0;
        int y = 0;
        SDL_GetMouseState(&x, &y);
        // A notch up has preciseY 1 and scrolls by -60 canvas units; a smooth wheel's 0.25 gives
        // -15.
        ui_.Wheel(FromWindow(static_cast<float>(x), static_cast<float>(y)), -event.wheel.preciseY * kWheelStep);
      }
      return true;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // Finger positions are fractions of the window.
      const Vec2 point = FromWindow(event.tfinger.x * static_cast<float>(windowWidth_),
                                    event.tfinger.y * static_cast<float>(windowHeight_));
      const int pointer = FingerPointer(event.tfinger.fingerId, event.type == SDL_FINGERDOWN);
      if (pointer < 0) return true;
      if (event.type == SDL_FINGERDOWN) {
        ui_.PointerDown(pointer, point, event.tfinger.pressure);
      } else if (event.type == SDL_FINGERMOTION) {
        ui_.PointerMove(pointer, point);
      } else {
        ui_.PointerUp(pointer, point);
        fingers_.erase(event.tfinger.fingerId);
      }
      return true;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      OnKey(event.key, event.type == SDL_KEYDOWN);
      return true;
    case SDL_TEXTINPUT:
      ui_.TypeText(event.text.text);
      return true;
    case SDL_WINDOWEVENT:
      // The release may go to another window once focus is lost, so the mouse press is cancelled
      // here instead of staying down. False lets the caller handle the window event as well.
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST && ui_.IsPressing(0)) ui_.PointerCancel(0);
      return false;
    default:
      return false;
  }
}

}  // namespace dp
