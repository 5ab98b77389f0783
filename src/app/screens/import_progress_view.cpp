/*
 * Builds a hidden overlay with a caption, a bar and a cancel button, then wires it to an
 * ImportProgressPanel. That component gets the kit controller directly and the pad sound
 * conversion as an entry in its list of sources. Each such entry has a function that reports
 * progress, one that cancels, and a caption.
 */
#include "app/screens/import_progress_view.h"

#include "app/screen_layout.h"
#include "app/screens/dialog_layout.h"
#include "editing/pad_sound_replacer.h"
#include "kits/import_progress_panel.h"
#include "kits/kit_controller.h"
#include "services/ui/canvas_rect.h"
#include "services/ui/image_view.h"
#include "services/ui/rect_transform.h"

namespace dp {
namespace {

constexpr float kBarWidth = 800;
constexpr float kBarHeight = 56;

}  // namespace

void BuildImportProgressView(Node& root, Node& controllers, KitController& kits, PadSoundReplacer& sounds) {
  Node& view = AddBox(root, "ImportProgress", {0, 0}, {kCanvasWidth, kCanvasHeight});
  auto& shade = view.Add<ImageView>();
  shade.color = look::kBackdrop;
  shade.blocksPointer = true;
  Node& edge = AddBox(view, "Panel", {0, 0}, {1008, 368});
  edge.Add<ImageView>().color = look::kPanelEdge;
  Node& panel = AddBox(edge, "Inner", {0, 0}, {1000, 360});
  panel.Add<ImageView>().color = look::kPanel;
  TextLabel& caption = AddLabel(AddBox(panel, "Percent", {0, 110}, {900, 70}), "", 48, look::kText, true);

  Node& bar = AddBox(panel, "Bar", {0, 10}, {kBarWidth, kBarHeight});
  bar.Add<ImageView>().color = look::kField;
  // The fill grows from the bar's left edge.
  Node& fill = AddBox(bar, "Fill", {0, 0}, {0, kBarHeight});
  fill.Add<ImageView>().color = look::kGreen;
  RectTransform& fillRect = RectTransform::Of(fill);
  fillRect.anchor = {0, 0.5f};
  fillRect.pivot = {0, 0.5f};

  Button& cancel = AddTextButton(panel, "btnCancelImport", {0, -110}, {320, 100}, "CANCEL", look::kRed);

  // The component sits on controllers and not on the view it shows, so deactivating the view
  // leaves the component's own node alone.
  auto& progress = controllers.Add<ImportProgressPanel>();
  progress.kits = &kits;
  progress.panel = &view;
  progress.fill = &fillRect;
  // The fill starts at width 0 and cannot tell how long a complete bar is, so the full width is
  // passed separately. It must stay equal to the width of "Bar".
  progress.fullWidth = kBarWidth;
  progress.percent = &caption;
  progress.cancel = &cancel;
  // The callbacks are stored in the panel and may be called after the replacer is gone. The weak
  // handle then makes progress read as null and cancelling do nothing.
  WeakHandle<PadSoundReplacer> replacer(&sounds);
  progress.sources.push_back({[replacer] {
                                PadSoundReplacer* live = replacer.Get();
                                return live ? live->Progress() : nullptr;
                              },
                              [replacer] {
                                if (PadSoundReplacer* live = replacer.Get()) live->Cancel();
                              },
                              "Converting sound"});
  view.SetActive(false);
}

}  // namespace dp
