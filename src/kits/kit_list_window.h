#pragma once

#include <memory>
#include <vector>

#include "kits/item_kit_url.h"
#include "services/engine/node.h"
#include "services/engine/weak_handle.h"

namespace dp {

// The rows of the server kit list that are on screen or a few rows from it.
// Only those read or fetch their icons (ItemKitURL::SetInView); the others
// keep the default look and hold no image, so a list of thousands of kits
// costs what the rows on screen cost. The window follows the scrolling of
// the list's view; without a view it is the top of the list. Main thread
// only.
class KitListWindow : public std::enable_shared_from_this<KitListWindow> {
 public:
  // Rows this far beyond either edge of the view count as shown, so an icon
  // is there by the time its row scrolls in.
  static constexpr int kMarginRows = 2;

  // Row i is centred firstRowCenter + rowStep * i below the content's top;
  // viewHeight stands for the view while there is none.
  KitListWindow(float firstRowCenter, float rowStep, float viewHeight)
      : firstRowCenter_(firstRowCenter), rowStep_(rowStep), viewHeight_(viewHeight) {}

  // The list's view (a node with a ScrollList): its scrolling moves the window.
  void Follow(const WeakHandle<Node>& view);
  // The rows in list order, as they are laid out now.
  void SetRows(std::vector<WeakHandle<ItemKitURL>> rows);
  // The window is placed again where the view shows.
  void Move();
  std::size_t ShownCount() const { return shown_.size(); }

 private:
  float firstRowCenter_;
  float rowStep_;
  float viewHeight_;
  WeakHandle<Node> view_;
  std::vector<WeakHandle<ItemKitURL>> rows_;
  std::vector<WeakHandle<ItemKitURL>> shown_;
};

}  // namespace dp
