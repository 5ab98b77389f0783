/*
 * Shows the progress of the running import or other long work and lets the user cancel it. Update
 * asks Running each frame what to show, starts the delay when work appears, and fills in the bar,
 * caption and button once the delay has passed. Cancel asks Running again, so it acts on what runs
 * at the click.
 */
#include "kits/import_progress_panel.h"

#include <algorithm>
#include <cmath>

#include "kits/foreign_kit.h"
#include "kits/kit_controller.h"
#include "kits/kit_import.h"
#include "services/engine/engine.h"
#include "services/engine/node.h"
#include "services/ui/button.h"
#include "services/ui/rect_transform.h"
#include "services/ui/text_label.h"

namespace dp {

namespace {

// The share of the bar an unmeasured run's block takes, and the seconds of
// one sweep across.
constexpr float kBlockShare = 0.25f;
constexpr double kSweepSeconds = 1.6;

}  // namespace

std::string ImportProgressPanel::Caption(double fraction) {
  // Truncation keeps unfinished work below 100: 0.999 shows 99%.
  const int shown = static_cast<int>(std::floor(std::clamp(fraction, 0.0, 1.0) * 100));
  return "Importing kit " + std::to_string(shown) + "%";
}

std::string ImportProgressPanel::Caption(const std::string& caption, const ImportProgress& progress) {
  if (!progress.isMeasured) return caption;
  const int shown = static_cast<int>(std::floor(std::clamp(progress.fraction.load(), 0.0, 1.0) * 100));
  return caption + " " + std::to_string(shown) + "%";
}

// A result with *source null means the kit import. Otherwise *source points into sources, so it
// holds only while that vector is unchanged.
std::shared_ptr<const ImportProgress> ImportProgressPanel::Running(const Source** source) const {
  *source = nullptr;
  if (KitController* controller = kits.Get()) {
    if (auto progress = controller->Import().Progress()) return progress;
  }
  for (const Source& other : sources) {
    // Calling an empty std::function throws, so a source without one is skipped.
    if (auto progress = other.progress ? other.progress() : nullptr) {
      *source = &other;
      return progress;
    }
  }
  return nullptr;
}

void ImportProgressPanel::Start() {
  if (cancel)
    cancel->onClick.AddListener([self = WeakHandle<ImportProgressPanel>(this)] {
      if (ImportProgressPanel* me = self.Get()) me->OnClickCancel();
    });
  Hide();
}

void ImportProgressPanel::Update() {
  const Source* source = nullptr;
  const auto progress = Running(&source);
  if (!progress) {
    // Makes the next work wait out its own delay.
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
  if (fill) {
    if (progress->isMeasured) {
      fill->size.x = static_cast<float>(fullWidth * std::clamp(progress->fraction.load(), 0.0, 1.0));
      fill->localPosition.x = 0;
    } else {
      // Back and forth across the bar: it moves, and claims no share.
      const double phase = std::fmod((now - startedAt_) / kSweepSeconds, 2.0);
      // Phase runs 0 to 2 and folds back at 1. After 2.4 seconds it is 1.5, so across is 0.5.
      const double across = phase < 1.0 ? phase : 2.0 - phase;
      fill->size.x = fullWidth * kBlockShare;
      // The travel leaves out the block's own width, keeping it inside the bar: at width 200 the
      // block is 50 wide and moves from 0 to 150.
      fill->localPosition.x = static_cast<float>(across * fullWidth * (1.0f - kBlockShare));
    }
  }
  if (percent) percent->text = source ? Caption(source->caption, *progress) : Caption(progress->fraction.load());
  // A cancelled run may take a moment to stop; the button is not pressed twice.
  if (cancel) cancel->SetInteractable(!progress->cancelled.load());
  // Comes last, so the panel appears with its width and caption already set.
  if (!shown->IsActiveSelf()) shown->SetActive(true);
}

void ImportProgressPanel::OnClickCancel() {
  const Source* source = nullptr;
  // The work may have ended since the last Update; the click then does nothing.
  if (!Running(&source)) return;
  if (source) {
    if (source->cancel) source->cancel();
  } else if (KitController* controller = kits.Get()) {
    controller->Import().Cancel();
  }
}

void ImportProgressPanel::Hide() {
  // The active check lets Update call this every idle frame without switching the node again.
  if (Node* shown = panel.Get(); shown && shown->IsActiveSelf()) shown->SetActive(false);
}

}  // namespace dp
