/*
 * Drives the kit edit panel. Show remembers a kit in kitEdit and fills in its name, check boxes
 * and pictures; the click handlers then work on that kit. Check boxes and icon take effect at
 * once, while a new name waits in the text field until OnFinishEdit. Files are written to the
 * folder of the catalogue's kit in use, or of kitEdit when no catalogue is linked.
 */
#include "kits/panel_edit_kit_controller.h"

#include <optional>
#include <string>

#include "board/board_edit_mode.h"
#include "board/board_pads.h"
#include "board/drum_item.h"
#include "board/kit_info_panel.h"
#include "kits/item_kit.h"
#include "kits/kit_controller.h"
#include "kits/kit_history.h"
#include "platform/api_ads.h"
#include "platform/ask_ads.h"
#include "platform/prefs.h"
#include "platform/toast.h"
#include "services/device/file_picker.h"
#include "services/engine/node.h"
#include "services/files/files.h"
#include "services/l10n/localization.h"
#include "services/log/log.h"
#include "services/ui/button.h"
#include "services/ui/image_view.h"
#include "services/ui/text_input.h"
#include "services/ui/text_label.h"

namespace dp {
namespace {

// Kits with this author have their name field locked in Show and their icon change refused in
// LoadIconKitFromFolder.
constexpr const char* kAdmin = "Admin";

// Flushes on each change, so the choice does not wait for a later save. A failed flush is only
// logged, and the caller goes on to update boxes and pads.
void StoreFlag(const char* key, bool value) {
  SettingsStore& store = Prefs::Current();
  store.SetInt(key, value ? 1 : 0);
  if (auto flushed = store.Flush(); !flushed) Log::Error(std::string("Save ") + key + ": " + flushed.error().message);
}

void ShowBox(const WeakHandle<Button>& box, bool isSet, Color set, Color cleared) {
  const Button* button = box.Get();
  // A box that is not linked or has no second child is skipped. The mark may have an image, a
  // label or both: the image is tinted, the label gets a check mark or is emptied.
  if (!button || button->GetNode().ChildCount() < 2) return;
  Node& mark = button->GetNode().Child(1);
  if (auto* image = mark.Get<ImageView>()) image->color = isSet ? set : cleared;
  if (auto* label = mark.GetInChildren<TextLabel>()) label->text = isSet ? "\u2713" : "";
}

}  // namespace

PanelEditKitController::PanelEditKitController() {
  RegisterMethod("OnClickUseNumber", [this] { OnClickUseNumber(); });
  RegisterMethod("OnClickCekUseTouchAnim", [this] { OnClickCekUseTouchAnim(); });
  RegisterMethod("LoadIconKitFromFolder", [this] { LoadIconKitFromFolder(); });
  RegisterMethod("OnFinishEdit", [this] { OnFinishEdit(); });
  RegisterMethod("Close", [this] { Close(); });
}

void PanelEditKitController::Show(ItemKit* kit) {
  // A null kit leaves everything as it was, including a panel already open and the kit it edits.
  if (!kit) return;
  kitEdit = kit;
  GetNode().SetActive(true);
  isShow = true;
  if (TextInput* input = inputKitName.Get()) {
    input->SetTextWithoutNotify(kit->nameKit);
    input->SetInteractable(kit->autor != kAdmin);
  }
  SettingsStore& store = Prefs::Current();
  // A key that was never stored reads as 1, so both options start switched on. A stored value
  // other than 1 counts as off.
  isUseNumber = store.GetInt("CekUseNumber", 1) == 1;
  isUseTouchAnim = store.GetInt("CekUseTouchAnim", 1) == 1;
  ShowCheckBoxes();
  ShowSkinIcon();
}

void PanelEditKitController::ShowKitInUse() {
  KitController* kits = kitController.Get();
  Show(kits ? kits->GetKitInUse() : nullptr);
}

void PanelEditKitController::ShowCheckBoxes() {
  ShowBox(btnCekUseNumber, isUseNumber, cekSprite, nocekSprite);
  ShowBox(btnCekUseTouchAnim, isUseTouchAnim, cekSprite, nocekSprite);
}

void PanelEditKitController::ShowSkinIcon() {
  ItemKit* kit = kitEdit.Get();
  if (!kit) return;
  const BoardPads* board = boardPads.Get();
  if (Node* skins = iconSkin.Get()) {
    for (std::size_t i = 0; i < skins->ChildCount(); ++i) {
      auto* view = skins->Child(i).GetInChildren<ImageView>();
      if (!view) continue;
      view->image = kit->GetTextureSkin(static_cast<int>(i));
      // Child i of the strip, skin i of the kit and default skin i of the board belong together. A
      // skin the kit does not have leaves image null, and the view then gets the board's default,
      // if the board has one at that index.
      if (!view->image && board && i < board->skinPadsDefault.size()) view->resource = board->skinPadsDefault[i];
    }
  }
  if (ImageView* icon = iconKit.Get()) kit->SetIconToRaw(*icon, iconDef);
}

void PanelEditKitController::OnClickUseNumber() {
  isUseNumber = !isUseNumber;
  StoreFlag("CekUseNumber", isUseNumber);
  ShowCheckBoxes();
  if (BoardPads* board = boardPads.Get()) {
    // The pads on the board are switched right away; the stored flag alone would not reach them.
    for (const auto& [id, pad] : board->drumList) pad->SetIsNumber(isUseNumber);
  }
}

void PanelEditKitController::OnClickCekUseTouchAnim() {
  isUseTouchAnim = !isUseTouchAnim;
  StoreFlag("CekUseTouchAnim", isUseTouchAnim);
  ShowCheckBoxes();
  if (BoardPads* board = boardPads.Get()) {
    for (const auto& [id, pad] : board->drumList) pad->isAnimTouch = isUseTouchAnim;
  }
}

void PanelEditKitController::LoadIconKitFromFolder() {
  ItemKit* kit = kitEdit.Get();
  if (!kit) return;
  if (kit->autor == kAdmin) {
    Toast::ShowText("Cannot change icon default kit!");
    return;
  }
  FilePicker& picker = FilePicker::Current();
  // A click while a pick is still running is ignored, so there is one pick at a time.
  if (picker.IsBusy()) return;
  // The answer may come after the panel is gone, so the callback holds a weak handle and checks it
  // before use.
  WeakHandle<PanelEditKitController> self(this);
  picker.PickFile("png", [self](std::optional<std::string> path) {
    if (!path) {
      Log::Info("Operation cancelled");
      return;
    }
    if (self) self->OnIconPicked(*path);
  });
}

void PanelEditKitController::OnIconPicked(const std::string& path) {
  if (!Files::IsFile(path)) return;
  KitController* kits = kitController.Get();
  ItemKit* active = kits ? kits->GetKitInUse() : kitEdit.Get();
  ItemKit* kit = kitEdit.Get();
  // active names the folder the icon is written to, kit the entry whose pictures are refreshed.
  // Both are looked up now, because either may have gone while the picker was open.
  if (!active || !kit) return;
  // The picked file must be a picture before it replaces the kit's icon, so a
  // wrong pick leaves the old icon in place.
  if (auto image = LoadImageFile(path); !image) {
    Log::Error("Icon " + path + ": " + image.error().message);
    Toast::ShowText("The picked file is not a PNG picture.");
    return;
  }
  // The folder path must already end in "/". The name is the same whatever the picked file was
  // called, so a new icon replaces the old one.
  const std::string target = active->getFullPath() + "icon.png";
  // Begin runs while the old icon is still on disk, before the copy overwrites it. Record follows
  // only a successful copy, so a failed one adds nothing to the history.
  KitHistory::Change change = KitHistory::Current().Begin(active->getFullPath(), {target}, "kit icon");
  if (auto copied = Files::Copy(path, target); !copied) {
    Log::Error("Icon " + target + ": " + copied.error().message);
    return;
  }
  KitHistory::Current().Record(std::move(change));
  // The file has changed under the same name, so each place that shows it is told: the panel's
  // icon, the kit's thumbnail and the board's info panel.
  if (ImageView* icon = iconKit.Get()) kit->SetIconToRaw(*icon, iconDef);
  kit->SetThumnail();
  if (KitInfoPanel* board = kitInfo.Get()) board->OnChangeIconKit();
}

void PanelEditKitController::OnFinishEdit() {
  BoardEditMode* board = boardEditMode.Get();
  // Outside edit mode this does nothing at all: no rename, no ad, and the panel is not closed.
  if (!board || !board->isEdit) return;
  ItemKit* kit = kitEdit.Get();
  const TextInput* input = inputKitName.Get();
  // An unchanged name is not written again. The rename comes before FinishEdit, while the board is
  // still in edit mode.
  if (kit && input && input->Text() != kit->nameKit) Rename(*kit, input->Text());
  board->FinishEdit();
  AskAds("interstitial", ApiAds::ShowInterstitialAds());
  Close();
}

// The kit's document takes the name first: only a name on disk goes into the
// list, so the list and the kit never disagree.
void PanelEditKitController::Rename(ItemKit& kit, const std::string& name) {
  KitController* kits = kitController.Get();
  ItemKit* active = kits ? kits->GetKitInUse() : &kit;
  if (active) {
    if (auto document = active->GetDataKitJson()) {
      document->name = name;
      if (Status saved = active->SaveKitJson(document, "kit name"); !saved) {
        Log::Error("Rename kit " + active->id + ": " + saved.error().message);
        // The field goes back to the old name, and the return skips NameKit and the list, so both
        // keep it too. OnFinishEdit does not learn of the failure and still closes the panel.
        if (TextInput* input = inputKitName.Get()) input->SetTextWithoutNotify(kit.nameKit);
        const std::string message = Localization::Instance().Get("The kit cannot be saved");
        Toast::ShowText(message);
        return;
      }
    }
  }
  kit.NameKit(name);
  if (kits) kits->SaveListKitUser();
}

// Only hides the panel: kitEdit keeps its kit until the next Show, and a name typed but not
// finished is not saved.
void PanelEditKitController::Close() {
  GetNode().SetActive(false);
  isShow = false;
}

}  // namespace dp
