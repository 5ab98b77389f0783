#pragma once

#include <string>

#include "services/engine/component.h"
#include "services/engine/weak_handle.h"

namespace dp {

class BoardEditMode;
class BoardPads;
class ItemKit;
class PanelEditKitController;
class Node;

// The pad skin picker: shows the eight skins of the kit in use, replaces one
// with a PNG picked on the device, or goes back to the built-in skins, and
// refreshes every pad that shows a changed skin. The kit document is not
// touched: pads keep their skin index, only the images behind it change.
//
// Sits on the dialog's node; the screen hands it the eight skin images. The
// node's Animator plays "Open" and "Close"; the end of
// "Close" calls OnCloseComplete (without an Animator the picker closes at
// once). Main thread only.
class ChangePadsSkinController : public Component {
 public:
  static constexpr int kScaledSize = 177;

  WeakHandle<BoardPads> boardPads;
  WeakHandle<BoardEditMode> boardEditMode;
  // Shows the kit's skins too, once the picker closes.
  WeakHandle<PanelEditKitController> panelEditKitController;
  // The eight skin images in skin-index order.
  WeakHandle<Node> padsImage;
  WeakHandle<ItemKit> kitEdit;
  bool isShow = false;

  ChangePadsSkinController();

  void Open(ItemKit* kit);
  void Close();
  void OnCloseComplete();
  void OnClickPadsImage(int id);
  void OnClickDefault();

 private:
  void ShowSkin(Node& image, int index, bool ownFirst) const;
  void OnPicked(const std::string& path, int id);
  void RefreshPads(int onlyIndex);
};

}  // namespace dp
