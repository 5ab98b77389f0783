/*
 * Keeps a queue of messages and shows them one after another on a dark panel. Create builds the
 * nodes with the panel hidden; Enqueue starts a toast at once when none is on screen, and Update
 * moves on when its time is up. Both go through ShowNext, which either takes the next message or
 * ends the show, so showing_, isShowing_ and the panel change in one place.
 */
#include "host/ads/toast_view.h"

#include "services/engine/engine.h"
#include "services/ui/image_view.h"
#include "services/ui/rect_transform.h"
#include "services/ui/text_label.h"

namespace dp {
namespace {

constexpr const char* kPanel = "Panel";
constexpr const char* kText = "Text";

double Now() {
  // Real time: a toast must go away even while the app's time is paused.
  Engine* engine = Engine::CurrentOrNull();
  return engine ? engine->RealTime() : 0;
}

}  // namespace

ToastView& ToastView::Create(Node& parent) {
  Node& root = parent.AddChild(kObjectName);
  auto& view = root.Add<ToastView>();

  Node& panel = root.AddChild(kPanel);
  auto& rect = RectTransform::Of(panel);
  rect.anchor = {0.5f, 0.0f};
  rect.pivot = {0.5f, 0.0f};
  rect.localPosition = {0, 140};
  rect.size = {1400, 120};
  auto& background = panel.Add<ImageView>();
  background.color = {0.08f, 0.08f, 0.08f, 0.8f};

  Node& text = panel.AddChild(kText);
  auto& textRect = RectTransform::Of(text);
  textRect.size = {1340, 110};
  auto& label = text.Add<TextLabel>();
  label.fontSize = 48;
  label.color = {1, 1, 1, 1};
  label.alignment = TextAlignment::Center;

  // Only the panel is switched off; the root, which carries the view, is left active.
  panel.SetActive(false);
  return view;
}

void ToastView::Enqueue(std::string message) {
  waiting_.push_back(std::move(message));
  if (!isShowing_) ShowNext();
}

void ToastView::Update() {
  if (isShowing_ && Now() - shownAt_ >= kSeconds) ShowNext();
}

void ToastView::ShowNext() {
  Node* panel = GetNode().FindChild(kPanel);
  if (waiting_.empty()) {
    isShowing_ = false;
    showing_.clear();
    if (panel) panel->SetActive(false);
    return;
  }
  showing_ = std::move(waiting_.front());
  waiting_.pop_front();
  isShowing_ = true;
  shownAt_ = Now();
  // The message is already taken and timed here, so the queue keeps moving even when the panel is
  // gone.
  if (!panel) return;
  if (Node* text = panel->FindChild(kText)) {
    if (auto* label = text->Get<TextLabel>()) label->text = showing_;
  }
  panel->SetActive(true);
  // Over everything else that is persistent, ad placeholders included.
  if (Node* parent = GetNode().Parent()) GetNode().SetSiblingIndex(parent->ChildCount() - 1);
}

}  // namespace dp
