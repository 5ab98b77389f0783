#pragma once

#include <string>
#include <vector>

#include "services/engine/component.h"
#include "services/engine/weak_handle.h"

namespace dp {

class BoardPads;
class Button;
class DialogEditItemController;
class ItemKit;
class KitController;
class KitInfoPanel;
class LogicDrumAudio;
class PanelEditKitController;

// Undo and redo of the kit in use (Ctrl+Z, Ctrl+Shift+Z / Ctrl+Y and the
// UNDO / REDO buttons of edit mode). The steps are KitHistory's, recorded
// where a change reaches the kit's files, so this only takes them back or
// makes them again and then shows the kit as its files now are: every pad's
// sound, volume, label, loop, skin and shaping, the kit's name and icon.
// Each kit has its own steps: after a kit switch, undo works on the kit on
// the board. An open pad edit dialog first writes what it shows, so an undo
// takes back the latest change even when it is still on screen. Sits on a
// node of the board screen. Main thread only.
class KitUndoController : public Component {
 public:
  WeakHandle<KitController> kitController;
  WeakHandle<BoardPads> boardPads;
  WeakHandle<LogicDrumAudio> logicDrumAudio;
  WeakHandle<KitInfoPanel> kitInfo;
  WeakHandle<PanelEditKitController> kitPanel;
  WeakHandle<DialogEditItemController> padDialog;
  // Enabled only while there is a step to take back / make again.
  std::vector<WeakHandle<Button>> undoButtons;
  std::vector<WeakHandle<Button>> redoButtons;

  KitUndoController();

  void Undo();
  void Redo();
  void Update() override;

 private:
  void Step(bool isUndo);
  void ShowKit(ItemKit& kit);
  ItemKit* Kit() const;
};

}  // namespace dp
