#pragma once

#include <memory>
#include <string>

#include "board/board_edit_panel.h"
#include "services/engine/component.h"
#include "services/engine/weak_handle.h"
#include "services/image/color.h"
#include "services/image/image.h"

namespace dp {

class BoardEditMode;
class BoardPads;
class Button;
class KitInfoPanel;
class Node;
class ImageView;
class ItemKit;
class KitController;
class TextInput;

// The kit edit panel, shown while the board is in edit mode: it renames the
// kit in use, changes its icon to a picked PNG, shows its eight pad skins and
// switches the pads' number labels ("CekUseNumber") and touch animation
// ("CekUseTouchAnim"). Finishing the edit writes a changed name to the stored
// list and the kit document and leaves edit mode. Kits by "Admin" keep their
// name and icon. Main thread only.
class PanelEditKitController : public Component, public BoardEditPanel {
 public:
  // --- links set up with the screen
  WeakHandle<TextInput> inputKitName;
  // Check boxes: child 1 of each shows the state.
  WeakHandle<Button> btnCekUseNumber;
  WeakHandle<Button> btnCekUseTouchAnim;
  // The parts of the board the panel changes.
  WeakHandle<BoardPads> boardPads;
  WeakHandle<BoardEditMode> boardEditMode;
  WeakHandle<KitInfoPanel> kitInfo;
  WeakHandle<KitController> kitController;
  WeakHandle<ImageView> iconKit;
  // The kit's eight skins in skin order, each child showing one.
  WeakHandle<Node> iconSkin;
  std::shared_ptr<const Image> iconDef;
  // The look of a set and of a cleared box.
  Color cekSprite = Color::FromBytes(60, 200, 110);
  Color nocekSprite = Color::FromBytes(60, 64, 84);

  // --- state
  WeakHandle<ItemKit> kitEdit;
  bool isUseNumber = true;
  bool isUseTouchAnim = true;
  bool isShow = false;

  PanelEditKitController();

  // Opens the panel for kit (nullptr: nothing to edit, nothing opens).
  void Show(ItemKit* kit);
  // Edit mode opens the panel for the catalogue's kit in use.
  void ShowKitInUse() override;
  void ShowSkinIcon();
  void OnClickUseNumber();
  void OnClickCekUseTouchAnim();
  void LoadIconKitFromFolder();
  void OnFinishEdit();
  void Close();

 private:
  void ShowCheckBoxes();
  void OnIconPicked(const std::string& path);
  void Rename(ItemKit& kit, const std::string& name);
};

}  // namespace dp
