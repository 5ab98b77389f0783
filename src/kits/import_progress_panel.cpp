#include "kits/import_progress_panel.h"

#include <algorithm>
#include <cmath>

#include "kits/kit_controller.h"
#include "kits/kit_import.h"
#include "services/engine/engine.h"
#include "services/engine/node.h"
#include "services/ui/button.h"
#include "services/ui/rect_transform.h"
#include "services/ui/text_label.h"

namespace dp {

std::string ImportProgressPanel::Caption(double fraction) {
  const int shown = static_cast<int>(std::floor(std::clamp(fraction, 0.0, 1.0) * 100));
  return "Importing kit " + std::to_string(shown) + "%";
}

void ImportProgressPanel::Start() {
  if (cancel)
    cancel->onClick.AddListener([self = WeakHandle<ImportProgressPanel>(this)] {
      if (ImportProgressPanel* me = self.Get()) me->OnClickCancel();
    });
  Hide();
}

void ImportProgressPanel::Update() {
  KitController* controller = kits.Get();
  const auto progress = controller ? controller->Import().Progress() : nullptr;
  if (!progress) {
    isRunning_ = false;
    Hide();
    return;
  }
  const double now = Engine::Current().Time();
  if (!isRunning_) {
    isRunning_ = true;
    startedAt_ = now;
  }
  Node* shown = panel.Get();
  if (!shown || now - startedAt_ < kShowAfterSeconds) return;
  const double fraction = std::clamp(progress->fraction.load(), 0.0, 1.0);
  if (fill) fill->size.x = static_cast<float>(fullWidth * fraction);
  if (percent) percent->text = Caption(fraction);
  // A cancelled import may take a moment to stop; the button is not pressed twice.
  if (cancel) cancel->SetInteractable(!progress->cancelled.load());
  if (!shown->IsActiveSelf()) shown->SetActive(true);
}

void ImportProgressPanel::OnClickCancel() {
  if (KitController* controller = kits.Get()) controller->Import().Cancel();
}

void ImportProgressPanel::Hide() {
  if (Node* shown = panel.Get(); shown && shown->IsActiveSelf()) shown->SetActive(false);
}

}  // namespace dp
