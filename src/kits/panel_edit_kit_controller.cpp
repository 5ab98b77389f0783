#include "kits/panel_edit_kit_controller.h"

#include "kits/item_kit.h"

namespace dp {

void PanelEditKitController::Show(ItemKit* kit) {
  if (!kit) return;
  isShow = true;
  shownKits_.push_back(kit->id);
}

}  // namespace dp
