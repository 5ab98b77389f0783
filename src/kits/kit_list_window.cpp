/*
 * Tells list rows when they enter or leave the scrolled view. Scrolling and a new set of rows both
 * lead to Move, which works out the range in view and compares it with the rows shown before.
 */
#include "kits/kit_list_window.h"

#include <algorithm>
#include <cmath>

#include "services/ui/scroll_list.h"

namespace dp {

void KitListWindow::Follow(const WeakHandle<Node>& view) {
  view_ = view;
  Node* node = view.Get();
  auto* list = node ? node->Get<ScrollList>() : nullptr;
  if (!list) return;
  // Held weakly, so the listener neither keeps this window alive nor calls it once gone.
  std::weak_ptr<KitListWindow> self = weak_from_this();
  list->onScrolled.AddListener([self](float) {
    if (auto window = self.lock()) window->Move();
  });
}

void KitListWindow::SetRows(std::vector<WeakHandle<ItemKitURL>> rows) {
  rows_ = std::move(rows);
  Move();
}

void KitListWindow::Move() {
  float top = 0;
  float height = viewHeight_;
  if (Node* node = view_.Get()) {
    if (auto* list = node->Get<ScrollList>()) {
      top = list->ScrollPosition();
      height = list->ViewportHeight();
    }
  }
  // Row i covers rowStep around its centre; the rows that reach into the view.
  const float half = rowStep_ / 2;
  const auto count = static_cast<long>(rows_.size());
  // last is exclusive. With step 100, first centre 50, top 200 and height 300, first is 2 and last
  // 5 before the margin: rows 2 to 4.
  long first = static_cast<long>(std::floor((top - firstRowCenter_ - half) / rowStep_)) + 1 - kMarginRows;
  long last = static_cast<long>(std::ceil((top + height - firstRowCenter_ + half) / rowStep_)) + kMarginRows;
  first = std::clamp(first, 0L, count);
  // Clamped from first, so the range can be empty but not reversed.
  last = std::clamp(last, first, count);

  std::vector<WeakHandle<ItemKitURL>> shown(rows_.begin() + first, rows_.begin() + last);
  auto isIn = [](const std::vector<WeakHandle<ItemKitURL>>& rows, ItemKitURL* row) {
    return std::any_of(rows.begin(), rows.end(), [row](const auto& other) { return other.Get() == row; });
  };
  for (const auto& old : shown_) {
    if (ItemKitURL* row = old.Get(); row && !isIn(shown, row)) row->SetInView(false);
  }
  for (const auto& now : shown) {
    if (ItemKitURL* row = now.Get()) row->SetInView(true);
  }
  shown_ = std::move(shown);
}

}  // namespace dp
