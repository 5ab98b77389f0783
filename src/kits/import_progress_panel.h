#pragma once

#include <string>

#include "services/engine/component.h"
#include "services/engine/weak_handle.h"

namespace dp {

class Button;
class KitController;
class Node;
class RectTransform;
class TextLabel;

// The bar of a long import: once an import has run for half a second its
// panel comes up over the board with the share done ("Importing kit 42%") and
// a Cancel button; the import's end takes it down again. A short import
// never shows it. Cancel stops the import, which then leaves nothing behind.
//
// Sits on a node that stays active; the screen hands it the panel's parts.
// Main thread only.
class ImportProgressPanel : public Component {
 public:
  static constexpr double kShowAfterSeconds = 0.5;

  WeakHandle<KitController> kits;
  WeakHandle<Node> panel;
  RectTransform* fill = nullptr;  // its width is the share done of fullWidth
  float fullWidth = 0;
  TextLabel* percent = nullptr;
  Button* cancel = nullptr;

  void Start() override;
  void Update() override;
  void OnClickCancel();

  // "Importing kit 42%": the share done, truncated.
  static std::string Caption(double fraction);

 private:
  void Hide();

  bool isRunning_ = false;
  double startedAt_ = 0;
};

}  // namespace dp
