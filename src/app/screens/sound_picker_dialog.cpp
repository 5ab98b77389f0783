/*
 * Lays out the sound picker: packs or kits on the left, and the sounds to choose from on the
 * right. The item functions build rows whose parts are reached through ListRow, and the controller
 * receives them as templates along with the content nodes they go under. The two left lists share
 * one place, and a pair of toggles asks the controller to switch between them. Callbacks hold
 * plain references, so the controller and the dialogs must outlive the nodes and hooks that use
 * them.
 */
#include "app/screens/sound_picker_dialog.h"

#include <memory>
#include <string>

#include "app/screen_layout.h"
#include "app/screens/dialog_layout.h"
#include "board/board_edit_mode.h"
#include "board/logic_drum_audio.h"
#include "editing/change_sound_dialog_controller.h"
#include "editing/pad_sound_replacer.h"
#include "kits/kit_controller.h"
#include "platform/list_row.h"
#include "platform/packaged_content.h"
#include "services/ui/image_view.h"
#include "services/ui/rect_transform.h"
#include "services/ui/scroll_list.h"
#include "services/ui/text_label.h"
#include "services/ui/toggle.h"
#include "shell/dialog_controller.h"

namespace dp {
namespace {

constexpr float kSideWidth = 520;
constexpr float kSoundsWidth = 900;
constexpr float kListHeight = 700;
constexpr float kListY = -70;
// The left lists cover -780 to -260 and the sounds -220 to 680, which leaves 40 between them.
constexpr float kSideX = -520;
constexpr float kSoundsX = 230;
const Color kSelected = Color::FromBytes(200, 120, 40);

// An item hangs from the top edge of its list's content.
std::unique_ptr<Node> Item(float width, float height) {
  auto item = std::make_unique<Node>("Item");
  auto& rect = RectTransform::Of(*item);
  rect.size = {width, height};
  rect.anchor = {0.5f, 1};
  item->Add<ImageView>().color = look::kRow;
  // The ListRow is added empty. Each item function below fills in the parts its kind of row has.
  item->Add<ListRow>();
  return item;
}

std::unique_ptr<Node> PackItem() {
  auto item = Item(kSideWidth - 30, 160);
  item->Add<Button>();
  auto& parts = *item->Get<ListRow>();
  Node& icon = AddBox(*item, "Icon", {-(kSideWidth - 30) / 2 + 80, 0}, {130, 130});
  auto& image = icon.Add<ImageView>();
  image.preserveAspect = true;
  parts.icon = &image;
  auto& text = AddLabel(AddBox(*item, "Text", {70, 0}, {310, 120}), "", 36, look::kText, true);
  text.alignment = TextAlignment::Left;
  parts.title = &text;
  // Unlike Loading below, the lock badge is not switched off here, so a new item shows it until
  // lock is set inactive.
  Node& lock = AddBox(*item, "Lock", {170, 45}, {140, 50});
  parts.lock = &lock;
  lock.Add<ImageView>().color = look::kRed;
  AddLabel(lock, "LOCKED", 26, look::kText, true);
  // As large as the item itself, so the dark shade covers the icon and the title while it is
  // shown.
  Node& loading = AddBox(*item, "Loading", {0, 0}, {kSideWidth - 30, 160});
  loading.Add<ImageView>().color = {0, 0, 0, 0.7f};
  AddLabel(loading, "DOWNLOADING...", 36, look::kBalloon, true);
  loading.SetActive(false);
  parts.loading = &loading;
  return item;
}

std::unique_ptr<Node> KitItem() {
  auto item = Item(kSideWidth - 30, 160);
  item->Add<Button>();
  item->Get<ListRow>()->title =
      &AddLabel(AddBox(*item, "Text", {0, 0}, {kSideWidth - 70, 120}), "", 38, look::kText, true);
  return item;
}

std::unique_ptr<Node> SoundItem() {
  auto item = Item(kSoundsWidth - 30, 110);
  auto& parts = *item->Get<ListRow>();
  auto& text = AddLabel(AddBox(*item, "Text", {-170, 0}, {500, 90}), "", 34, look::kText, true);
  text.alignment = TextAlignment::Left;
  parts.title = &text;
  // A sound has no button over the whole row, only these two. Play covers 90 to 260 and Use 270 to
  // 420, inside the half width of 435.
  parts.btnPlay = &AddTextButton(*item, "Play", {175, 0}, {170, 80}, "PLAY", look::kBlue, 32);
  parts.btnUse = &AddTextButton(*item, "Use", {345, 0}, {150, 80}, "USE", look::kGreen, 32);
  return item;
}

// Returns the content, where the rows go. The frame around it is its Parent(), which is what has
// to be hidden or shown to switch a list.
Node& AddList(Node& panel, const char* name, Vec2 position, float width) {
  Node& view = AddBox(panel, name, position, {width, kListHeight});
  view.Add<ImageView>().color = look::kField;
  Node& content = view.AddChild("Content");
  RectTransform::Of(content).size = {width, kListHeight};
  view.Add<ScrollList>().SetContent(content);
  return content;
}

Toggle& AddTab(Node& panel, const char* name, Vec2 position, const char* caption) {
  Node& node = AddBox(panel, name, position, {250, 80});
  node.Add<ImageView>().color = look::kRow;
  Node& mark = AddBox(node, "Mark", {0, -36}, {250, 8});
  mark.Add<ImageView>().color = look::kAccent;
  AddLabel(AddBox(node, "Label", {0, 4}, {240, 70}), caption, 32, look::kText, true);
  auto& toggle = node.Add<Toggle>();
  // The accent bar serves as the toggle's checkmark, so it marks the tab that is on.
  toggle.SetCheckmark(mark);
  return toggle;
}

}  // namespace

ChangeSoundDialogController& BuildSoundPickerDialog(Node& root, BoardEditMode& editMode, LogicDrumAudio& audio,
                                                    KitController& catalogue, DialogController& dialogs,
                                                    PadSoundReplacer& replacer) {
  auto [dialog, panel] = AddDialog(root, "SoundPickerDialog", {1600, 920});
  auto& controller = dialog.Add<ChangeSoundDialogController>();
  controller.boardEditMode = &editMode;
  controller.kitController = &catalogue;
  controller.logicDrumAudio = &audio;
  controller.padSoundReplacer = &replacer;
  controller.colorNormal = look::kRow;
  controller.colorSelected = kSelected;
  AddDialogHeader(panel, "Sounds").onClick.AddListener([&dialogs] { dialogs.ShowChangeSoundKitDialog(false); });

  Toggle& packTab = AddTab(panel, "TogglePack", {kSideX - 130, 330}, "PACKS");
  Toggle& kitTab = AddTab(panel, "ToggleKit", {kSideX + 130, 330}, "KITS");
  // The new value is ignored, as the controller decides which tab is chosen. Tapping the tab that
  // is already on would turn its toggle off, so the toggle is set again from isSoundPackTab. Doing
  // that without notifying keeps this listener from being called again.
  packTab.onValueChanged.AddListener([&controller, &packTab](bool) {
    controller.OnClickTabSoundPack();
    packTab.SetIsOnWithoutNotify(controller.isSoundPackTab);
  });
  kitTab.onValueChanged.AddListener([&controller, &kitTab](bool) {
    controller.OnClickTabSoundKit();
    kitTab.SetIsOnWithoutNotify(!controller.isSoundPackTab);
  });
  controller.togglePack = &packTab;
  controller.toggleKit = &kitTab;

  Node& packs = AddList(panel, "ScrollPack", {kSideX, kListY}, kSideWidth);
  Node& kits = AddList(panel, "ScrollKit", {kSideX, kListY}, kSideWidth);
  // Only the pack list starts visible, since the kit list lies at exactly the same place.
  kits.Parent()->SetActive(false);
  Node& sounds = AddList(panel, "ScrollSounds", {kSoundsX, kListY}, kSoundsWidth);
  controller.contentPack = &packs;
  controller.contentKit = &kits;
  controller.content = &sounds;
  controller.scrollViewPack = packs.Parent();
  controller.scrollViewKit = kits.Parent();
  controller.objSoundPack = NodeTemplate(&PackItem);
  controller.objSoundKit = NodeTemplate(&KitItem);
  controller.objItemmp3 = NodeTemplate(&SoundItem);

  dialogs.changeSoundDialogController = {[&controller] { controller.Open(); }, [&controller] { controller.Close(); },
                                         [&controller] { return controller.isShow; }};
  return controller;
}

}  // namespace dp
