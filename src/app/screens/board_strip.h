#pragma once

#include "services/engine/component.h"
#include "services/engine/node.h"
#include "services/engine/weak_handle.h"

namespace dp {

// Where the top bar and the pads lie with the strip over the bar and without
// it: the bar's centre, the pad groups' height and scale, the edit panel's
// centre and height, the first-start hints' offset.
struct BoardStripLayout {
  float barY = 0;
  float padsY = 0;
  float padsScale = 1;
  float editPanelY = 0;
  float editPanelHeight = 0;
  float hintsY = 0;
};

// Gives the board's top strip (the promotion panel and the banner's slot)
// room only while something can be in it. When the ads component draws
// banners the board is built with the strip and this keeps it; otherwise the
// bar sits at the top and the pads have their full height, and the strip
// opens while the promotion panel is shown. Lives on the promotion panel, so
// it hears the panel being shown and hidden. Main thread only.
class BoardStrip : public Component {
 public:
  bool hasBannerSlot = false;
  BoardStripLayout withStrip;
  BoardStripLayout withoutStrip;
  WeakHandle<Node> topBar;
  WeakHandle<Node> pads1;
  WeakHandle<Node> pads2;
  WeakHandle<Node> editPanel;
  WeakHandle<Node> hints;

  void OnEnable() override { Apply(true); }
  void OnDisable() override { Apply(hasBannerSlot); }
  bool IsStripOpen() const { return isOpen_; }
  // Lays the board out with or without the strip.
  void Apply(bool isOpen);

 private:
  bool isOpen_ = false;
};

}  // namespace dp
