/*
 * Switches the board between two prepared layouts, with and without room for the top strip.
 * Enabling the component opens the strip, and disabling it falls back to whatever hasBannerSlot
 * asks for. Nodes are held weakly, so one that is gone is skipped.
 */
#include "app/screens/board_strip.h"

#include "services/ui/rect_transform.h"

namespace dp {

void BoardStrip::Apply(bool isOpen) {
  isOpen_ = isOpen;
  const BoardStripLayout& layout = isOpen ? withStrip : withoutStrip;
  if (Node* bar = topBar.Get()) RectTransform::Of(*bar).localPosition.y = layout.barY;
  // The groups slide sideways on their own; only their height and scale are
  // the strip's.
  for (Node* group : {pads1.Get(), pads2.Get()}) {
    if (!group) continue;
    RectTransform& rect = RectTransform::Of(*group);
    rect.localPosition.y = layout.padsY;
    rect.localScale = {layout.padsScale, layout.padsScale};
  }
  if (Node* panel = editPanel.Get()) {
    RectTransform& rect = RectTransform::Of(*panel);
    rect.localPosition.y = layout.editPanelY;
    rect.size.y = layout.editPanelHeight;
    // The stripe's centre stays 4 above the panel's lower edge: a height of 200 gives -96.
    if (Node* stripe = panel->FindChild("Stripe"))
      RectTransform::Of(*stripe).localPosition.y = -layout.editPanelHeight / 2 + 4;
  }
  if (Node* overlay = hints.Get()) RectTransform::Of(*overlay).localPosition.y = layout.hintsY;
}

}  // namespace dp
