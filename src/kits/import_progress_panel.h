#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "services/engine/component.h"
#include "services/engine/weak_handle.h"

namespace dp {

class Button;
class KitController;
struct ImportProgress;
class Node;
class RectTransform;
class TextLabel;

// The bar of a long import: once an import has run for half a second its
// panel comes up over the board with the share done ("Importing kit 42%") and
// a Cancel button; the import's end takes it down again. A short import
// never shows it. Cancel stops the import, which then leaves nothing behind.
// Other long work (a pad sound's conversion) shows on the same bar as one
// of its sources, the import first; work that cannot tell how far it is
// gets a block sweeping the bar and its caption without a share.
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

  // Long work besides the kit import.
  struct Source {
    std::function<std::shared_ptr<const ImportProgress>()> progress;  // null while none runs
    std::function<void()> cancel;
    std::string caption;  // "Converting sound"
  };
  std::vector<Source> sources;

  void Start() override;
  void Update() override;
  void OnClickCancel();

  // "Importing kit 42%": the share done, truncated.
  static std::string Caption(double fraction);
  // "Converting sound 42%", or the caption alone when the work is not measured.
  static std::string Caption(const std::string& caption, const ImportProgress& progress);

 private:
  // The work shown: the import, else the first source running.
  std::shared_ptr<const ImportProgress> Running(const Source** source) const;
  void Hide();

  bool isRunning_ = false;
  double startedAt_ = 0;
};

}  // namespace dp
