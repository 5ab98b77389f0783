#include "app/screens/board_screen.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/board_midi.h"
#include "app/key_input.h"
#include "app/kit_undo_keys.h"
#include "app/screen_layout.h"
#include "app/screens/board_strip.h"
#include "app/screens/cross_promo_panel.h"
#include "app/screens/import_progress_view.h"
#include "app/screens/kit_dialog.h"
#include "app/screens/kit_edit_panel.h"
#include "app/screens/menu_dialog.h"
#include "app/screens/metronome_dialog.h"
#include "app/screens/new_kit_popup.h"
#include "app/screens/pad_edit_dialog.h"
#include "app/screens/play_dialog.h"
#include "app/screens/skin_picker_dialog.h"
#include "app/screens/sound_picker_dialog.h"
#include "app/screens/tutorial_overlay.h"
#include "app/screens/undo_buttons.h"
#include "app/screens/volume_dialog.h"
#include "board/drum_item.h"
#include "board/drum_manager.h"
#include "board/id_pads.h"
#include "board/logic_drum_audio.h"
#include "board/pad.h"
#include "editing/dialog_edit_item_controller.h"
#include "editing/file_drop.h"
#include "editing/kit_undo_controller.h"
#include "editing/pad_sound_replacer.h"
#include "kits/kit_controller.h"
#include "kits/kit_dialog_controller.h"
#include "kits/panel_edit_kit_controller.h"
#include "music/midi_player_controller.h"
#include "platform/api_ads.h"
#include "platform/ask_ads.h"
#include "platform/cross_promo_controller.h"
#include "platform/packaged_content.h"
#include "recording/metronome.h"
#include "recording/record_controller.h"
#include "services/audio/audio_source.h"
#include "services/engine/node_template.h"
#include "services/ui/animation_clip.h"
#include "services/ui/animator.h"
#include "services/ui/button.h"
#include "services/ui/image_view.h"
#include "services/ui/pointer_events.h"
#include "services/ui/rect_transform.h"
#include "services/ui/text_input.h"
#include "services/ui/text_label.h"
#include "shell/change_vol_setting_controller.h"
#include "shell/dialog_controller.h"
#include "shell/menu_dialog_controller.h"

namespace dp {
namespace {

// The landscape canvas, centre at the origin, y up.
constexpr float kScreenWidth = 1920;
constexpr float kScreenHeight = 1080;
// Five columns and three rows of large pads under a slim top bar. Over the
// bar a strip keeps the cross-promotion panel on the left and, on the right,
// the banner's slot: the banner the installer asks for at the top right is
// up to 150 canvas units high (a 320 x 50 banner scaled by whole steps onto
// a 720-pixel screen) and up to 1024 wide, and the bar's controls start
// below that. An ads component that draws no banner leaves the strip to the
// promotion panel alone, and the board is built without it: the bar at the
// top, the pads at their full height.
constexpr float kPadWidth = 356;
constexpr float kPadGap = 16;
constexpr float kTopBarHeight = 140;
constexpr float kTopBarControlsY = -5;
constexpr float kStripY = 478;
constexpr float kPromoX = -640;

// The pads' height and the centre of their middle row, and the bar's centre.
struct PadArea {
  float padHeight;
  float centreY;
  float barY;
};
constexpr PadArea kUnderStrip{254, -135, 345};
constexpr PadArea kFullHeight{292, -66, kScreenHeight / 2 - kTopBarHeight / 2};

constexpr float TopOf(const PadArea& area) { return area.centreY + area.padHeight * 1.5f + kPadGap; }
// The full-height pads shrunk and lowered to lie as those under the strip
// while the promotion panel opens it.
constexpr float kShrunkPads = kUnderStrip.padHeight / kFullHeight.padHeight;
constexpr float kShrunkPadsY = TopOf(kUnderStrip) - TopOf(kFullHeight) * kShrunkPads;
// The edit panel covers the strip and the bar, or the bar alone.
constexpr float kEditPanelOverStrip = 265;
constexpr float kEditPanelOverBar = 190;
// The first-start hints are placed for the board under the strip.
constexpr float kHintsWithoutStrip = 85;

// Seconds for a group slide. Both groups use the same time, so they move together like one strip.
constexpr double kGroupSlide = 0.18;

// Three rows of five keys, a0 … c4, the rows as the pads lie.
// The transport's keys, none of them a pad key.
constexpr const char* kRecordKey = "F5";
constexpr const char* kPlayKey = "F6";
constexpr const char* kStopKey = "Space";
constexpr const char* kMetronomeKey = "F7";

// Three rows of five keys, a0 … c4, the rows as the pads lie.
constexpr std::array<const char*, kPadCount> kPadKeys = {"1", "2", "3", "4", "5", "q", "w", "e",
                                                         "r", "t", "a", "s", "d", "f", "g"};

// The caption sits on a child named "Label"; BuildPad looks it up by that name to restyle it, so
// the name has to stay.
Button& AddButton(Node& parent, const char* name, Vec2 position, Vec2 size, const std::string& caption,
                  Color background) {
  Node& node = AddBox(parent, name, position, size);
  node.Add<ImageView>().color = background;
  Node& text = node.AddChild("Label");
  AddLabel(text, caption, 34, {1, 1, 1, 1}, true);
  return node.Add<Button>();
}

// Returns a named clip without tracks; the caller adds the tracks and then maps it to an animator
// parameter.
std::shared_ptr<AnimationClip> Clip(const char* name) {
  auto clip = std::make_shared<AnimationClip>();
  clip->name = name;
  return clip;
}

// The pad: its skin, a flash layer the animations light, the loop indicator,
// the number image and the label.
std::unique_ptr<Node> BuildPad(float padHeight) {
  auto pad = std::make_unique<Node>("Drum");
  RectTransform::Of(*pad).size = {kPadWidth, padHeight};
  // Until a kit's entry gives it a skin, a pad is a plain dark tile: one the
  // kit leaves out stays so.
  pad->Add<ImageView>().color = Color::FromBytes(36, 40, 56);
  pad->Add<PointerEvents>();
  auto& item = pad->Add<DrumItem>();
  for (int i = 0; i < packaged::kNumberCount; ++i) item.sprNumber.push_back(packaged::NumberPath(i));

  Node& flash = pad->AddChild("Flash");
  auto& light = flash.Add<ImageView>();
  light.resource = std::string(packaged::kFlashImage);
  light.color = {1, 1, 1, 0};

  Node& editMark = pad->AddChild("EditMark");
  editMark.Add<ImageView>().color = Color::FromBytes(255, 200, 40, 90);
  editMark.SetActive(false);

  Node& number = AddBox(*pad, "number", {0, 0}, {150, 150});
  ImageView& numberImage = number.Add<ImageView>();
  numberImage.preserveAspect = true;
  // Shown with its picture once the kit's entry sets the pad up.
  number.SetActive(false);
  item.numberImage = &numberImage;
  Node& text = AddBox(*pad, "text", {0, 0}, {kPadWidth - 30, 90});
  item.textLabel = &AddLabel(text, "", 40, {1, 1, 1, 1}, true);

  // Loop pads: a ring in the corner, green while the loop sounds, with a
  // stop button beside it and a bar along the bottom edge.
  Node& loop = pad->AddChild("Loop");
  loop.SetActive(false);
  Node& off = AddBox(loop, "iconLoopOff", {kPadWidth / 2 - 40, padHeight / 2 - 40}, {44, 44});
  off.Add<ImageView>().color = Color::FromBytes(255, 255, 255, 110);
  Node& on = AddBox(loop, "iconLoopOn", {kPadWidth / 2 - 40, padHeight / 2 - 40}, {44, 44});
  on.Add<ImageView>().color = Color::FromBytes(60, 240, 120);
  on.SetActive(false);
  Node& bar = AddBox(loop, "LoopOn", {0, -padHeight / 2 + 8}, {kPadWidth, 16});
  bar.Add<ImageView>().color = Color::FromBytes(60, 240, 120);
  bar.SetActive(false);
  Button& stop = AddButton(loop, "btnLoopOff", {-kPadWidth / 2 + 80, padHeight / 2 - 40}, {130, 56}, "STOP",
                           Color::FromBytes(200, 40, 40));
  if (Node* caption = stop.GetNode().FindChild("Label")) {
    TextLabel* label = caption->Get<TextLabel>();
    label->fontSize = 28;
    label->wraps = false;
  }
  stop.GetNode().SetActive(false);
  item.loopIndicator = &loop;
  item.iconLoopOff = &off;
  item.iconLoopOn = &on;
  item.loopOnBar = &bar;
  item.btnLoopOff = &stop;

  auto& animator = pad->Add<Animator>();
  auto press = Clip("Touch");
  press->AddTrack("Flash", AnimatedProperty::Alpha, {{0, 0.75f}, {0.05, 0.45f}});
  press->AddTrack("", AnimatedProperty::Scale, {{0, 0.95f}});
  animator.MapBool("Touch", true, press);
  auto release = Clip("Release");
  release->AddTrack("Flash", AnimatedProperty::Alpha, {{0, 0.45f}, {0.15, 0}});
  release->AddTrack("", AnimatedProperty::Scale, {{0, 0.95f}, {0.1, 1}});
  animator.MapBool("Touch", false, release);
  auto ripple = Clip("OnAnimTouch");
  ripple->AddTrack("Flash", AnimatedProperty::Alpha, {{0, 0.6f}, {0.3, 0}});
  ripple->AddTrack("", AnimatedProperty::Scale, {{0, 1.05f}, {0.2, 1}});
  animator.MapTrigger("OnAnimTouch", ripple);
  auto editOn = Clip("EditOn");
  editOn->AddTrack("EditMark", AnimatedProperty::Active, {{0, 1}});
  animator.MapBool("Edit", true, editOn);
  auto editOff = Clip("EditOff");
  editOff->AddTrack("EditMark", AnimatedProperty::Active, {{0, 0}});
  animator.MapBool("Edit", false, editOff);
  return pad;
}

// The group containers slide: "Pads_1" true brings group 1 in from the left,
// false brings group 2 in from the right.
void MapGroupSlides(Animator& animator) {
  // The two tracks always differ by one screen width: group 1 runs from -1920 to 0 while group 2
  // runs from 0 to 1920, so no gap or overlap shows between them.
  auto showGroup1 = Clip("ShowPads1");
  showGroup1->AddTrack("Pads1", AnimatedProperty::PositionX, {{0, -kScreenWidth}, {kGroupSlide, 0}});
  showGroup1->AddTrack("Pads2", AnimatedProperty::PositionX, {{0, 0}, {kGroupSlide, kScreenWidth}});
  animator.MapBool("Pads_1", true, showGroup1);
  auto showGroup2 = Clip("ShowPads2");
  showGroup2->AddTrack("Pads1", AnimatedProperty::PositionX, {{0, 0}, {kGroupSlide, -kScreenWidth}});
  showGroup2->AddTrack("Pads2", AnimatedProperty::PositionX, {{0, kScreenWidth}, {kGroupSlide, 0}});
  animator.MapBool("Pads_1", false, showGroup2);
}

// A key struck with Shift: half the gain, about -6 dB.
constexpr float kSoftKey = 0.5f;

float ColumnX(int column) { return (static_cast<float>(column) - 2) * (kPadWidth + kPadGap); }
float RowY(const PadArea& area, int row) {
  return area.centreY + (1 - static_cast<float>(row)) * (area.padHeight + kPadGap);
}

// The keyboard as a second way to touch: a key press is a full-strength strike
// of the pad of the shown group (soft with Shift held), its release the finger
// leaving. F5, F6 and Space are the transport, as REC, PLAY and STOP on the
// top bar, and F7 the metronome. A key held with Ctrl or Alt is a command for someone else (undo,
// the window manager) and neither strikes nor moves the transport.
class BoardKeys : public Component {
 public:
  WeakHandle<DrumManager> board;
  WeakHandle<Node> help;
  WeakHandle<Metronome> metronome;

  void OnEnable() override {
    // An id of 0 means not registered. The check keeps a second enable from adding the listeners
    // twice, which would make one key press count as two.
    if (downListener_ != 0) return;
    downListener_ = KeyInput::Instance().OnKeyDown([this](const std::string& key) { OnKeyDown(key); });
    upListener_ = KeyInput::Instance().OnKeyUp([this](const std::string& key) { OnKeyUp(key); });
  }
  void OnDisable() override { RemoveListeners(); }
  // The listeners capture this, so they must be gone before the component is. After a disable the
  // ids are already 0 and this second call changes nothing.
  void OnDestroy() override { RemoveListeners(); }

 private:
  void RemoveListeners() {
    if (downListener_ != 0) KeyInput::Instance().RemoveListener(downListener_);
    if (upListener_ != 0) KeyInput::Instance().RemoveListener(upListener_);
    downListener_ = upListener_ = 0;
  }

  void OnKeyDown(const std::string& key) {
    DrumManager* drums = board.Get();
    if (!drums || IsChordHeld()) return;
    if (key == kRecordKey) return drums->btnStartRecorder();
    if (key == kPlayKey) return drums->btnClickPlay();
    if (key == kStopKey) return drums->btnClickStop();
    if (key == kMetronomeKey) {
      if (Metronome* clicks = metronome.Get()) clicks->SetOn(!clicks->IsOn());
      return;
    }
    if (key == "Tab") {
      if (drums->groupActive == 1) {
        drums->SetPadsToGroup_2();
      } else {
        drums->SetPadsToGroup_1();
      }
      return;
    }
    if (key == "F1" || key == "h") {
      if (Node* overlay = help.Get()) overlay->SetActive(!overlay->IsActiveSelf());
      return;
    }
    for (int i = 0; i < kPadCount; ++i) {
      if (key != kPadKeys[i]) continue;
      const DrumMap& group = drums->groupActive == 2 ? drums->drumList_Pads2 : drums->drumList_Pads1;
      const auto found = group.find(PadName(kAllPads[i]));
      if (found == group.end()) return;
      // The release goes to the pad that was pressed, also after a group switch.
      held_[i] = found->second;
      const bool isSoft = KeyInput::Instance().IsDown("Left Shift") || KeyInput::Instance().IsDown("Right Shift");
      found->second->Strike(PadTouch::Now(PadTouch::Source::Key, isSoft ? kSoftKey : 1.0f));
      return;
    }
  }

  void OnKeyUp(const std::string& key) {
    for (int i = 0; i < kPadCount; ++i) {
      if (key != kPadKeys[i]) continue;
      // The handle is empty if the pad was destroyed while its key was down, for instance by a
      // rebuild of the board, or if the key never pressed a pad; the release is then dropped.
      if (DrumItem* pad = held_[i].Get()) pad->OnPointerUp();
      held_[i].Reset();
    }
  }

  static bool IsChordHeld() {
    const KeyInput& keys = KeyInput::Instance();
    return keys.IsDown("Left Ctrl") || keys.IsDown("Right Ctrl") || keys.IsDown("Left Alt") || keys.IsDown("Right Alt");
  }

  KeyInput::ListenerId downListener_ = 0;
  KeyInput::ListenerId upListener_ = 0;
  // The pad each key is holding down, by key index.
  std::array<WeakHandle<DrumItem>, kPadCount> held_;
};

void BuildHelp(Node& root, Node*& helpOut) {
  Node& help = AddBox(root, "HelpKeys", {0, -40}, {1100, 720});
  help.Add<ImageView>().color = Color::FromBytes(10, 12, 20, 235);
  Node& title = AddBox(help, "Title", {0, 300}, {1000, 70});
  AddLabel(title, "Keyboard", 54, {1, 1, 1, 1}, true);
  const char* rows[] = {
      "1  2  3  4  5      top row",       "Q  W  E  R  T      middle row", "A  S  D  F  G      bottom row",
      "Shift + key      soft (-6 dB)",    "Tab      switch pad group",     "F5 record    F6 play    Space stop",
      "F7 metronome (hold CLICK: tempo)", "Ctrl+Z undo    Ctrl+Y redo",    "F1 / H      this help"};
  float y = 215;
  for (const char* row : rows) {
    Node& line = AddBox(help, "Line", {0, y}, {1000, 70});
    AddLabel(line, row, 40, Color::FromBytes(210, 215, 235));
    y -= 64;
  }
  help.SetActive(false);
  helpOut = &help;
}

}  // namespace

void BuildBoardScreen(Node& root) {
  // A failed question keeps the strip: better room for nothing than a banner
  // over the bar's controls.
  const bool hasBannerSlot = AskAds("banner", ApiAds::CanShowBanner()).value_or(true);
  const PadArea& area = hasBannerSlot ? kUnderStrip : kFullHeight;
  Node& background = AddBox(root, "Background", {0, 0}, {kScreenWidth, kScreenHeight});
  background.Add<ImageView>().color = Color::FromBytes(16, 17, 26);

  // The controllers of the screen; the catalogue comes first so the board
  // finds it ready one frame sooner.
  Node& controllers = root.AddChild("Controllers");
  auto& kits = controllers.Add<KitController>();
  auto& audio = controllers.Add<LogicDrumAudio>();
  auto& recorder = controllers.Add<RecordController>();
  auto& metronome = controllers.Add<Metronome>();
  recorder.metronome = &metronome;
  // The media player's status messages go to this node by name.
  auto& midi = controllers.AddChild(MidiPlayerController::kReceiverName).Add<MidiPlayerController>();
  auto& dialogs = controllers.Add<DialogController>();
  auto& replacer = controllers.Add<PadSoundReplacer>();
  auto& undo = controllers.Add<KitUndoController>();
  Node& boardNode = root.AddChild("DrumManager");
  auto& board = boardNode.Add<DrumManager>();

  // Pads.
  Node& groups = root.AddChild("Groups");
  MapGroupSlides(groups.Add<Animator>());
  Node& group1 = groups.AddChild("Pads1");
  Node& group2 = groups.AddChild("Pads2");
  RectTransform::Of(group1).size = {kScreenWidth, kScreenHeight};
  RectTransform::Of(group2).size = {kScreenWidth, kScreenHeight};
  RectTransform::Of(group2).localPosition = {kScreenWidth, 0};

  Node& layout = root.AddChild("poketTrans15");
  layout.SetActive(false);
  for (Pad pad : kAllPads) {
    const std::string name(PadName(pad));
    const int row = name[0] - 'a';
    const int column = name[1] - '0';
    Node& slot = AddBox(layout, "slot", {ColumnX(column), RowY(area, row)}, {kPadWidth, area.padHeight});
    slot.Add<idPads>().Set(name.substr(0, 1), name.substr(1));
  }

  // Top bar: kit info on the left, the group buttons, then play, stop,
  // record and edit.
  Node& bar = AddBox(root, "TopBar", {0, area.barY}, {kScreenWidth, kTopBarHeight});
  bar.Add<ImageView>().color = Color::FromBytes(26, 28, 42);
  CrossPromoController& promo = BuildCrossPromoPanel(root, {kPromoX, kStripY});

  Node& info = AddBox(bar, "KitInfo", {-700, kTopBarControlsY}, {520, 130});
  Node& icon = AddBox(info, "iconKit", {-200, 0}, {110, 110});
  ImageView& iconImage = icon.Add<ImageView>();
  iconImage.preserveAspect = true;
  TextLabel& kitName = AddLabel(AddBox(info, "lblKitName", {40, 24}, {340, 56}), "", 40, {1, 1, 1, 1}, true);
  kitName.alignment = TextAlignment::Left;
  kitName.shrinksToFit = true;
  TextLabel& author =
      AddLabel(AddBox(info, "lblAuthor", {40, -28}, {340, 44}), "", 28, Color::FromBytes(170, 175, 200));
  author.alignment = TextAlignment::Left;
  author.shrinksToFit = true;
  Button& fb = AddButton(bar, "btnFb", {-360, 24}, {70, 56}, "f", Color::FromBytes(59, 89, 152));
  Button& youtube = AddButton(bar, "btnYoutube", {-360, -34}, {70, 56}, "YT", Color::FromBytes(200, 30, 30));
  fb.GetNode().SetParent(info);
  youtube.GetNode().SetParent(info);

  auto groupButton = [&bar](const char* name, float x, const char* caption) -> Button& {
    Node& node = AddBox(bar, name, {x, kTopBarControlsY}, {160, 100});
    node.Add<ImageView>().color = {0, 0, 0, 1};
    AddBox(node, "icon", {0, -38}, {110, 8}).Add<ImageView>();
    AddLabel(AddBox(node, "Label", {0, 6}, {160, 60}), caption, 34, {1, 1, 1, 1}, true);
    return node.Add<Button>();
  };
  Button& pads1 = groupButton("btnPads_1", -200, "PADS 1");
  Button& pads2 = groupButton("btnPads_2", -30, "PADS 2");
  pads1.onClick.AddListener([&board] { board.SetPadsToGroup_1(); });
  pads2.onClick.AddListener([&board] { board.SetPadsToGroup_2(); });

  Button& kitsButton =
      AddButton(bar, "btnKits", {260, kTopBarControlsY}, {150, 100}, "KITS", Color::FromBytes(230, 90, 60));
  Button& play = AddButton(bar, "btnPlay", {430, kTopBarControlsY}, {170, 100}, "PLAY", Color::FromBytes(40, 150, 80));
  Button& stop = AddButton(bar, "btnStop", {430, kTopBarControlsY}, {170, 100}, "STOP", Color::FromBytes(190, 50, 50));
  stop.GetNode().SetActive(false);
  Button& record =
      AddButton(bar, "btnRecord", {610, kTopBarControlsY}, {170, 100}, "REC", Color::FromBytes(150, 30, 40));
  Button& edit = AddButton(bar, "btnEdit", {785, kTopBarControlsY}, {160, 100}, "EDIT", Color::FromBytes(70, 80, 120));
  Button& menuButton =
      AddButton(bar, "btnMenu", {912, kTopBarControlsY}, {80, 100}, "\u2261", Color::FromBytes(50, 54, 78));
  // The recorder blinks this dot red and white while a take runs.
  Node& recordIcon = AddBox(record.GetNode(), "iconRecord", {-60, 0}, {28, 28});
  recorder.iconRecord = &recordIcon.Add<ImageView>();
  recorder.kitController = &kits;
  play.onClick.AddListener([&board] { board.btnClickPlay(); });
  stop.onClick.AddListener([&board] { board.btnClickStop(); });
  record.onClick.AddListener([&board] { board.btnStartRecorder(); });
  edit.onClick.AddListener([&board] { board.OnClickEdit(); });
  kitsButton.onClick.AddListener([&dialogs] { dialogs.ShowKitDialog(true); });
  menuButton.onClick.AddListener([&dialogs] { dialogs.ShowMenu(true); });
  // A tap on the kit's name opens the kits too.
  info.Add<Button>().onClick.AddListener([&dialogs] { dialogs.ShowKitDialog(true); });
  fb.onClick.AddListener([&board] { board.OnClickFacebook(); });
  youtube.onClick.AddListener([&board] { board.OnClickYoutube(); });

  Node* help = nullptr;
  BuildHelp(root, help);

  // Over the board, in the order they cover each other.
  auto& panel = BuildKitEditPanel(root, board.pads, board.editMode, board.kitInfo, kits, dialogs);
  Node& tutorial = BuildTutorialOverlay(root, dialogs);
  // The count-in is for a player about to play: over the first-start hints.
  TextLabel* countInBeat = nullptr;
  recorder.countInView = &AddCountInView(root, countInBeat);
  recorder.countInBeat = countInBeat;
  auto& kitDialog = BuildKitDialog(root, kits, dialogs);
  BuildPlayDialog(root, dialogs, board.playback, kits);
  // The sound picker opens over the pad edit dialog, which stays open.
  auto& padDialog = BuildPadEditDialog(root, board.pads, board.editMode, audio, kits, dialogs, replacer, undo);
  AddUndoButtons(panel.GetNode(), {705, 38}, {705, -38}, {130, 66}, undo);
  undo.kitController = &kits;
  undo.boardPads = &board.pads;
  undo.logicDrumAudio = &audio;
  undo.kitInfo = &board.kitInfo;
  undo.kitPanel = &panel;
  undo.padDialog = &padDialog;
  boardNode.Add<KitUndoKeys>().undo = &undo;
  BuildSoundPickerDialog(root, board.editMode, audio, kits, dialogs, replacer);
  BuildSkinPickerDialog(root, board.pads, board.editMode, kits, panel, dialogs);
  Node& newKit = BuildNewKitPopup(root, kits);
  auto& menu = BuildMenuDialog(root, dialogs);
  auto& volume = BuildVolumeDialog(root, dialogs, board.editMode);
  Node& metronomeDialog = BuildMetronomeDialog(root, metronome);
  AddMetronomeToggle(bar, {115, kTopBarControlsY}, {120, 100}, metronome, metronomeDialog);
  dialogs.metronomeDialog = {[&metronomeDialog] { OpenMetronomeDialog(metronomeDialog); },
                             [&metronomeDialog] { CloseMetronomeDialog(metronomeDialog); },
                             [&metronomeDialog] { return metronomeDialog.IsActiveSelf(); }};
  // A long import covers everything else.
  BuildImportProgressView(root, controllers, kits, replacer);
  dialogs.menu = &menu;
  dialogs.changeVolumeSetting = &volume;
  dialogs.kitDialogController = &kitDialog;
  dialogs.inputNewNameKit = &newKit;
  dialogs.inputNewKitName = newKit.GetInChildren<TextInput>();
  dialogs.boardPads = &board.pads;
  dialogs.boardPlayback = &board.playback;
  dialogs.boardEditMode = &board.editMode;
  dialogs.tutorEditParent = &tutorial;
  auto& keys = boardNode.Add<BoardKeys>();
  keys.board = &board;
  keys.help = help;
  keys.metronome = &metronome;
  boardNode.Add<BoardMidi>().board = &board;

  auto& strip = promo.GetNode().Add<BoardStrip>();
  strip.hasBannerSlot = hasBannerSlot;
  strip.withStrip = {kUnderStrip.barY,
                     hasBannerSlot ? 0 : kShrunkPadsY,
                     hasBannerSlot ? 1 : kShrunkPads,
                     kScreenHeight / 2 - kEditPanelOverStrip / 2,
                     kEditPanelOverStrip,
                     0};
  strip.withoutStrip = {kFullHeight.barY,  0, 1, kScreenHeight / 2 - kEditPanelOverBar / 2, kEditPanelOverBar,
                        kHintsWithoutStrip};
  strip.topBar = &bar;
  strip.pads1 = &group1;
  strip.pads2 = &group2;
  strip.editPanel = &panel.GetNode();
  // The hints move as a whole: a rectangle the size of the screen, as the
  // screen they lay on before.
  RectTransform::Of(tutorial).size = {kScreenWidth, kScreenHeight};
  strip.hints = &tutorial;
  strip.Apply(hasBannerSlot || promo.GetNode().IsActiveSelf());

  const float padHeight = area.padHeight;
  board.objDrum = NodeTemplate([padHeight] { return BuildPad(padHeight); });
  board.mainObjectDrum_1 = &group1;
  board.mainObjectDrum_2 = &group2;
  board.poketTrans15 = &layout;
  board.btnPads_1 = &pads1;
  board.btnPads_2 = &pads2;
  board.btnPlay = &play.GetNode();
  board.btnStop = &stop.GetNode();
  board.sourcePlay = std::make_shared<AudioSource>();
  board.kitInfo.lblKitName = &kitName;
  board.kitInfo.lblAuthor = &author;
  board.kitInfo.iconKit = &iconImage;
  board.kitInfo.btnFb = &fb;
  board.kitInfo.btnYoutube = &youtube;
  for (int i = 0; i < packaged::kSkinCount; ++i)
    board.skinPadsDefault[static_cast<std::size_t>(i)] = packaged::SkinPath(i);
  board.logicDrumAudio = &audio;
  board.kitController = &kits;
  board.recordController = &recorder;
  board.midiPlayerController = &midi;
  midi.boardPlayback = &board.playback;
  board.panelEditKitController = &panel;
  board.dialogController = &dialogs;
  replacer.boardEditMode = &board.editMode;
  replacer.kitController = &kits;
  replacer.logicDrumAudio = &audio;
  auto& drop = controllers.Add<FileDrop>();
  drop.kitController = &kits;
  drop.padSoundReplacer = &replacer;

  // A kit switch in the catalogue rebuilds the board; the board outlives
  // nothing it is asked to do here, both belong to this screen.
  WeakHandle<DrumManager> boardHandle(&board);
  kits.generateDrum = [boardHandle](std::optional<JsonData> dataKit) {
    if (DrumManager* drums = boardHandle.Get()) drums->StartGenerateDrum(std::move(dataKit));
  };
}

}  // namespace dp
