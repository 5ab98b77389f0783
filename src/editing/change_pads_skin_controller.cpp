/*
 * Replaces a kit's pad skin images on disk and keeps the open picker and the board showing the
 * same result. Open stores the kit in kitEdit, and the click handlers work on that kit. A picked
 * file passes from OnClickPadsImage to OnPicked, which checks it, copies it under the skin's name
 * and writes a scaled copy beside it. Both OnPicked and OnClickDefault begin a KitHistory change
 * before they touch files and record it afterwards, then refresh the affected pads.
 */
#include "editing/change_pads_skin_controller.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <utility>
#include <vector>

#include "board/board_edit_mode.h"
#include "board/board_pads.h"
#include "board/drum_item.h"
#include "board/skin_pad.h"
#include "kits/item_kit.h"
#include "kits/kit_history.h"
#include "kits/panel_edit_kit_controller.h"
#include "kits/util_file.h"
#include "platform/toast.h"
#include "services/device/file_picker.h"
#include "services/engine/node.h"
#include "services/files/files.h"
#include "services/image/image.h"
#include "services/l10n/localization.h"
#include "services/log/log.h"
#include "services/ui/animator.h"
#include "services/ui/image_view.h"

namespace dp {
namespace {

// Joins folder and name with no separator, so the kit's full path has to end with one. The suffix
// selects the file: ".png" is the copied picture, "xx.png" the one scaled to kScaledSize. The
// index is cast unchecked, so callers keep it within 0 to kSkinPadCount - 1.
std::string SkinFile(const ItemKit& kit, int index, const char* suffix) {
  return kit.getFullPath() + std::string(SkinPadName(static_cast<SkinPad>(index))) + suffix;
}

// The PNG signature, then a whole decode within the image limits.
Status CheckPng(const std::string& path) {
  static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  auto bytes = Files::ReadBytes(path);
  if (!bytes) return std::unexpected(bytes.error());
  // The size test comes first: comparing eight signature bytes against a shorter file would read
  // past its end.
  if (bytes->size() < sizeof kSignature || !std::equal(std::begin(kSignature), std::end(kSignature), bytes->begin()))
    return std::unexpected(Error{"not a PNG file"});
  // A file cut off after a correct signature still passes the test above; only decoding it shows
  // that.
  if (auto image = DecodeImage(*bytes); !image) return std::unexpected(image.error());
  return {};
}

}  // namespace

ChangePadsSkinController::ChangePadsSkinController() {
  RegisterMethod("OnCloseComplete", [this] { OnCloseComplete(); });
}

// With ownFirst false the kit's image is ignored even if its file still exists. OnClickDefault
// relies on this, since it redraws each image before deleting the file behind it.
void ChangePadsSkinController::ShowSkin(Node& image, int index, bool ownFirst) const {
  auto* view = image.Get<ImageView>();
  if (!view) return;
  ItemKit* kit = kitEdit.Get();
  std::shared_ptr<const Image> own = ownFirst && kit ? kit->GetTextureSkin(index) : nullptr;
  if (own) {
    view->image = std::move(own);
    return;
  }
  // The kit's image is dropped before the built-in resource is named, so the view does not hold on
  // to the old skin. An index out of range leaves the resource as it was.
  view->image.reset();
  if (BoardPads* board = boardPads.Get(); board && index >= 0 && index < kSkinPadCount)
    view->resource = board->skinPadsDefault[static_cast<std::size_t>(index)];
}

void ChangePadsSkinController::Open(ItemKit* kit) {
  const BoardEditMode* board = boardEditMode.Get();
  if (isShow || !board || !board->isEdit || !kit) return;
  kitEdit = kit;
  GetNode().SetActive(true);
  if (auto* animator = GetNode().Get<Animator>()) animator->SetTrigger("Open");
  if (Node* images = padsImage.Get()) {
    for (std::size_t i = 0; i < images->ChildCount(); ++i) ShowSkin(images->Child(i), static_cast<int>(i), true);
  }
  isShow = true;
}

// isShow stays true until OnCloseComplete, so Open does nothing while the closing animation still
// plays.
void ChangePadsSkinController::Close() {
  if (!isShow) return;
  if (auto* animator = GetNode().Get<Animator>()) {
    animator->SetTrigger("Close");
  } else {
    OnCloseComplete();
  }
}

void ChangePadsSkinController::OnCloseComplete() {
  GetNode().SetActive(false);
  isShow = false;
  // The kit edit panel shows the kit's skins too.
  if (PanelEditKitController* panel = panelEditKitController.Get()) panel->ShowSkinIcon();
}

void ChangePadsSkinController::OnClickPadsImage(int id) {
  FilePicker& picker = FilePicker::Current();
  if (!picker.ReadyToPick()) return;
  // The picker answers later, when this component may be gone; the weak handle turns such an
  // answer into a no-op.
  WeakHandle<ChangePadsSkinController> self(this);
  picker.PickFile("png", [self, id](std::optional<std::string> path) {
    ChangePadsSkinController* skins = self.Get();
    if (!skins) return;
    if (!path) {
      Log::Info("Operation cancelled");
      return;
    }
    skins->OnPicked(*path, id);
  });
}

void ChangePadsSkinController::OnPicked(const std::string& path, int id) {
  ItemKit* kit = kitEdit.Get();
  if (!kit) return;
  // The comparison is exact, so "star.PNG" is refused along with other extensions.
  if (std::filesystem::path(path).extension() != ".png" || !Files::IsFile(path)) {
    Toast::Show("File not support");
    return;
  }
  // A file named .png that is not a PNG would become a skin no pad can
  // show: it is refused before anything of the kit changes.
  if (const Status isPng = CheckPng(path); !isPng) {
    Log::Error("Skin image " + path + ": " + isPng.error().message);
    Toast::Show("File not support");
    return;
  }
  // An id outside the skin range replaces skin 0 instead of failing.
  if (id < 0 || id >= kSkinPadCount) id = 0;
  const std::string skinFile = SkinFile(*kit, id, ".png");
  // Begun before the copy, naming both files about to be written, so the history can know their
  // earlier state. If the copy fails, the method returns without recording the change. The label
  // counts from one: id 2 is "skin 3".
  KitHistory::Change change = KitHistory::Current().Begin(kit->getFullPath(), {skinFile, SkinFile(*kit, id, "xx.png")},
                                                          "skin " + std::to_string(id + 1));
  if (!UtilFile::Copy(path, skinFile)) {
    Log::Error("Copy File Error " + path);
    return;
  }
  std::shared_ptr<const Image> skin = kit->GetTextureSkin(id);
  // An unreadable skin only skips the scaled copy; the change is still recorded, because the
  // picture itself has already been replaced.
  if (skin) {
    if (auto scaled = UtilFile::ScaleTexture(*skin, kScaledSize, kScaledSize)) {
      if (const Status saved = UtilFile::SaveTextureAsPNG(*scaled, SkinFile(*kit, id, "xx.png")); !saved)
        Log::Error("Save skin " + saved.error().message);
    }
  }
  KitHistory::Current().Record(std::move(change));
  if (Node* images = padsImage.Get(); images && static_cast<std::size_t>(id) < images->ChildCount())
    ShowSkin(images->Child(static_cast<std::size_t>(id)), id, true);
  RefreshPads(id);
}

void ChangePadsSkinController::OnClickDefault() {
  ItemKit* kit = kitEdit.Get();
  std::vector<std::string> skinFiles;
  for (int i = 0; kit && i < kSkinPadCount; ++i) skinFiles.push_back(SkinFile(*kit, i, ".png"));
  KitHistory::Change change =
      KitHistory::Current().Begin(kit ? kit->getFullPath() : std::string(), skinFiles, "built-in skins");
  if (Node* images = padsImage.Get()) {
    for (std::size_t i = 0; i < images->ChildCount(); ++i) {
      ShowSkin(images->Child(i), static_cast<int>(i), false);
      // The dialog may hold more images than there are skins; the extra ones have no file to
      // delete.
      if (kit && i < static_cast<std::size_t>(kSkinPadCount))
        UtilFile::DeleteIfExits(SkinFile(*kit, static_cast<int>(i), ".png"));
    }
  } else if (kit) {
    for (int i = 0; i < kSkinPadCount; ++i) UtilFile::DeleteIfExits(SkinFile(*kit, i, ".png"));
  }
  if (kit) KitHistory::Current().Record(std::move(change));
  // A negative index asks for a refresh of all pads, as each skin may have changed.
  RefreshPads(-1);
}

// Pads show the kit in use's skins; setting a pad's colour again reloads it.
void ChangePadsSkinController::RefreshPads(int onlyIndex) {
  // With onlyIndex 3, only pads whose idColor is 3 are set again; with -1 each pad on the board
  // is.
  BoardPads* board = boardPads.Get();
  if (!board) return;
  for (const auto& [id, pad] : board->drumList) {
    DrumItem* item = pad;
    if (item && (onlyIndex < 0 || item->idColor == onlyIndex)) item->SetColor(item->idColor);
  }
}

}  // namespace dp
