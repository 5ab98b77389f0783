#pragma once

#include <deque>
#include <string>

#include "services/engine/component.h"
#include "services/engine/node.h"

namespace dp {

// Toasts drawn over the window: one at a time near the bottom centre of the
// canvas, each for kSeconds of real time, later ones waiting in order. Lives
// on a persistent node so a toast outlasts the screen that asked for it.
// Main thread only.
class ToastView : public Component {
 public:
  static constexpr const char* kObjectName = "DesktopToast";
  static constexpr double kSeconds = 2.5;

  // The persistent toast node with its panel, made under parent.
  static ToastView& Create(Node& parent);

  void Enqueue(std::string message);
  // The toast on screen, or empty when none is.
  const std::string& Showing() const { return showing_; }
  std::size_t Waiting() const { return waiting_.size(); }

  void Update() override;

 private:
  void ShowNext();

  std::deque<std::string> waiting_;
  std::string showing_;
  bool isShowing_ = false;
  double shownAt_ = 0;
};

}  // namespace dp
