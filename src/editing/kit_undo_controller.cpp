/*
 * Takes the kit in use one step back or forward through KitHistory and then brings the live board
 * in line with the kit's document. Undo and Redo, also reachable by name through RegisterMethod,
 * both run Step, which flushes an open pad dialog, asks the history and, on success, calls ShowKit
 * and Update. Update derives the buttons' state from the same history, so nothing about the steps
 * is stored here.
 */
#include "editing/kit_undo_controller.h"

#include "board/board_pads.h"
#include "board/drum_item.h"
#include "board/json_data_ext.h"
#include "board/kit_info_panel.h"
#include "board/logic_drum_audio.h"
#include "board/native_audio_android.h"
#include "editing/dialog_edit_item_controller.h"
#include "kits/item_kit.h"
#include "kits/kit_controller.h"
#include "kits/kit_history.h"
#include "kits/panel_edit_kit_controller.h"
#include "platform/toast.h"
#include "services/log/log.h"
#include "services/ui/button.h"

namespace dp {

KitUndoController::KitUndoController() {
  RegisterMethod("Undo", [this] { Undo(); });
  RegisterMethod("Redo", [this] { Redo(); });
}

// Null without a kit controller or without a kit in use; Step and Update both check for it.
ItemKit* KitUndoController::Kit() const {
  KitController* kits = kitController.Get();
  return kits ? kits->GetKitInUse() : nullptr;
}

void KitUndoController::Undo() { Step(true); }
void KitUndoController::Redo() { Step(false); }

void KitUndoController::Step(bool isUndo) {
  // This has to come before CanUndo is asked: writing the dialog's values is what can give the
  // history a step to take back.
  if (DialogEditItemController* dialog = padDialog.Get(); dialog && dialog->isShow) dialog->ApplyToKit();
  ItemKit* kit = Kit();
  if (!kit) return;
  // The kit's folder is the key under which the history keeps its steps.
  const std::string folder = kit->getFullPath();
  KitHistory& history = KitHistory::Current();
  if (isUndo ? !history.CanUndo(folder) : !history.CanRedo(folder)) return;
  const Result<std::string> done = isUndo ? history.Undo(folder) : history.Redo(folder);
  // On failure the board is left as it was, since ShowKit is skipped.
  if (!done) {
    Log::Error(done.error().message);
    Toast::ShowText(done.error().message);
    return;
  }
  Log::Info(std::string(isUndo ? "Undo " : "Redo ") + *done + " of kit " + kit->id);
  ShowKit(*kit);
  // The buttons are right at once, for a second press within the frame.
  Update();
}

// Without a readable document the pads and the name stay as they are, but the icon and the panels
// are still refreshed.
void KitUndoController::ShowKit(ItemKit& kit) {
  std::optional<JsonData> document = kit.GetDataKitJson();
  BoardPads* board = boardPads.Get();
  LogicDrumAudio* audio = logicDrumAudio.Get();
  KitController* kits = kitController.Get();
  if (document && board) {
    for (const auto& [id, pad] : board->drumList) {
      const JsonItemPad* entry = JsonDataExt::GetPad(*document, pad->id(), pad->idGroup);
      // A pad with no entry in the document keeps its present look and sound.
      if (!entry) continue;
      pad->volume = static_cast<float>(entry->vol);
      pad->SetLoop(entry->loop);
      // Setting the skin again also shows a changed skin image.
      pad->SetColor(entry->color);
      pad->SetText(entry->text);
      pad->choke = entry->choke;
      // The look is set by now; without audio or the kit controller only the sound is skipped.
      if (!audio || !kits) continue;
      audio->SetShaping(id, *entry);
      if (!audio->LoadAudio(kits->GetClipDrumKitActive(id).value_or(""), id, entry->loop))
        Log::Error("Sound not found " + id);
    }
    NativeAudioAndroid::RestartAudioStream();
  }
  // The name lives in the stored list too; the list follows the document.
  if (document && document->name != kit.nameKit) {
    // Comparing first means the stored list is saved only when the step really changed the name.
    kit.NameKit(document->name);
    if (kits) kits->SaveListKitUser();
  }
  kit.SetThumnail();
  if (KitInfoPanel* info = kitInfo.Get()) {
    info->UpdateKitInfo();
    info->OnChangeIconKit();
  }
  if (PanelEditKitController* panel = kitPanel.Get(); panel && panel->isShow) panel->Show(&kit);
  if (DialogEditItemController* dialog = padDialog.Get()) dialog->Refresh();
}

void KitUndoController::Update() {
  const ItemKit* kit = Kit();
  const std::string folder = kit ? kit->getFullPath() : std::string();
  const KitHistory& history = KitHistory::Current();
  // What an open pad dialog shows may be a change not yet written.
  const DialogEditItemController* dialog = padDialog.Get();
  // An open dialog enables undo even with an empty history; if it then had nothing to write, Step
  // returns at its CanUndo check.
  const bool canUndo = kit && (history.CanUndo(folder) || (dialog && dialog->isShow));
  const bool canRedo = kit && history.CanRedo(folder);
  for (const auto& button : undoButtons)
    if (Button* undo = button.Get(); undo && undo->IsInteractable() != canUndo) undo->SetInteractable(canUndo);
  for (const auto& button : redoButtons)
    if (Button* redo = button.Get(); redo && redo->IsInteractable() != canRedo) redo->SetInteractable(canRedo);
}

}  // namespace dp
