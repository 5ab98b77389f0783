/*
 * Assembles the play dialog as a tree of nodes and wires it to the controllers that run it. Each
 * tab builder creates its nodes first, then gives its tab controller pointers to them and a
 * NodeTemplate around a row-building function. Those functions record a row's changeable parts in
 * its ListRow, so code that fills a row need not search for them by name. BuildPlayDialog joins
 * the tabs to the play controller and ends by giving the dialog controller the callbacks that
 * open, close and query it. Two small components keep the layout current in Update: one places the
 * packs, the other toggles the line for an empty list.
 */
#include "app/screens/play_dialog.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/midi_hand_off.h"
#include "app/screen_layout.h"
#include "app/screens/dialog_layout.h"
#include "board/board_playback.h"
#include "kits/kit_controller.h"
#include "kits/packaged_folder.h"
#include "music/play_dialog_controller.h"
#include "music/tab_midi_controller.h"
#include "music/tab_songs_controller.h"
#include "platform/list_row.h"
#include "platform/packaged_content.h"
#include "recording/tab_record_controller.h"
#include "services/device/back_key.h"
#include "services/engine/node_template.h"
#include "services/files/files.h"
#include "services/json/json.h"
#include "services/log/log.h"
#include "services/ui/image_view.h"
#include "services/ui/rect_transform.h"
#include "services/ui/scroll_list.h"
#include "services/ui/text_label.h"
#include "shell/dialog_controller.h"

namespace dp {
namespace {

constexpr float kPanelWidth = 1560;
constexpr float kPanelHeight = 1000;
constexpr float kTabY = 335;
constexpr float kListY = -75;
constexpr float kListHeight = 730;
constexpr float kListWidth = 1480;
constexpr float kRowWidth = 1420;

// The pack grid of the MIDI tab: two columns of buttons.
constexpr float kPackListWidth = 640;
// Two columns and the three gaps around them fill the pack list exactly: 2 * 296 + 3 * 16 = 640.
// Change one of these widths and the others have to follow.
constexpr float kPackWidth = 296;
constexpr float kPackHeight = 120;
constexpr float kPackGap = 16;
// With the pack list's 640 this takes 1460 of the 1480 in kListWidth, which leaves 20 between the
// two lists.
constexpr float kMidiSongsWidth = 820;

// The scrolling frame and the node inside it that holds the rows. Both are references into the
// node tree, so a List is only good for wiring while building and owns nothing.
struct List {
  Node& view;
  Node& content;
};

List AddList(Node& parent, const char* name, Vec2 position, Vec2 size) {
  Node& view = AddBox(parent, name, position, size);
  view.Add<ImageView>().color = look::kField;
  Node& content = view.AddChild("Content");
  // The content starts as large as the view. Rows go under the content and not under the view,
  // because the content is what the ScrollList moves.
  RectTransform::Of(content).size = size;
  view.Add<ScrollList>().SetContent(content);
  return {view, content};
}

// A row hangs from the top edge of its list's content, centred on its
// position.
Node& AddRowBase(Node& row, Vec2 size, Color color = look::kRow) {
  auto& rect = RectTransform::Of(row);
  rect.size = size;
  // Anchored at the middle of the top edge, so a row's offset counts from the top of the content
  // and stays right when the content's height changes.
  rect.anchor = {0.5f, 1};
  row.Add<ImageView>().color = color;
  row.Add<Button>();
  return row;
}

TextLabel& AddTitle(Node& row, Vec2 position, Vec2 size, float fontSize, Color color = look::kText) {
  // The text starts empty, to be filled in through the row's ListRow. Wrapping is off, so a long
  // name stays on one line instead of growing out of a fixed-height row.
  auto& label = AddLabel(AddBox(row, "Title", position, size), "", fontSize, color, true);
  label.alignment = TextAlignment::Left;
  label.wraps = false;
  return label;
}

// A song: its title, a hint that a tap plays it, and "Delete" for the
// imported ones.
std::unique_ptr<Node> BuildSongRow() {
  auto row = std::make_unique<Node>("SongItem");
  AddRowBase(*row, {kRowWidth, 140});
  auto& parts = row->Add<ListRow>();
  parts.title = &AddTitle(*row, {-200, 0}, {900, 80}, 46);
  AddLabel(AddBox(*row, "Hint", {330, 0}, {200, 60}), "PLAY", 34, look::kGreen, true);
  parts.btnDelete = &AddTextButton(*row, "Delete", {580, 0}, {220, 100}, "DELETE", look::kRed, 30);
  return row;
}

// A recording: its name and kit; "Quantize", which makes a new take of it on
// the grid; "ExportMidi" and "Share", which export it to a MIDI or WAV file;
// and "Delete".
std::unique_ptr<Node> BuildRecordRow() {
  auto row = std::make_unique<Node>("RecordItem");
  AddRowBase(*row, {kRowWidth, 185});
  auto& parts = row->Add<ListRow>();
  // Two lines: a quantized copy says its grid after the original's name.
  TextLabel& title = AddTitle(*row, {-320, 36}, {720, 100}, 36);
  title.wraps = true;
  parts.title = &title;
  auto& kit = AddLabel(AddBox(*row, "Title Kit", {-320, -40}, {720, 50}), "", 32, look::kDimText);
  kit.alignment = TextAlignment::Left;
  kit.wraps = false;
  parts.subtitle = &kit;
  AddLabel(AddBox(*row, "Hint", {90, 0}, {100, 60}), "PLAY", 30, look::kGreen, true);
  // The buttons are packed tightly in the half width of 710: Quantize covers 150 to 314,
  // ExportMidi 322 to 462, Share 467 to 607 and Delete 615 to 685, and the PLAY hint ends at 140.
  // Widening one of them means moving its neighbours.
  parts.btnQuantize = &AddTextButton(*row, "Quantize", {232, 0}, {164, 110}, "QUANTIZE", look::kGreen, 22);
  parts.btnExportMidi = &AddTextButton(*row, "ExportMidi", {392, 0}, {140, 110}, "MIDI", look::kBlue, 28);
  parts.btnShare = &AddTextButton(*row, "Share", {537, 0}, {140, 110}, "EXPORT", look::kBlue, 26);
  parts.btnDelete = &AddTextButton(*row, "Delete", {610 + 40, 0}, {70, 110}, "X", look::kRed, 36);
  return row;
}

// A MIDI pack: tinted when chosen; "Lock" until a video unlocks it,
// "Loading" while it downloads.
std::unique_ptr<Node> BuildPackButton() {
  auto button = std::make_unique<Node>("MidiGroup");
  auto& rect = RectTransform::Of(*button);
  rect.size = {kPackWidth, kPackHeight};
  rect.anchor = {0, 1};
  button->Add<ImageView>().color = look::kRow;
  button->Add<Button>();
  auto& parts = button->Add<ListRow>();
  auto& title = AddLabel(AddBox(*button, "Title", {0, 16}, {kPackWidth - 16, 60}), "", 30, look::kText, true);
  title.wraps = false;
  parts.title = &title;
  // Lock and Loading have the same position and size, so only one of them can be readable at a
  // time. Both start hidden, and whoever fills the row switches them through ListRow.
  Node& lock = AddBox(*button, "Lock", {0, -34}, {kPackWidth - 40, 40});
  AddLabel(lock, "LOCKED", 26, look::kBalloon, true).wraps = false;
  lock.SetActive(false);
  parts.lock = &lock;
  Node& loading = AddBox(*button, "Loading", {0, -34}, {kPackWidth - 40, 40});
  AddLabel(loading, "Loading ...", 24, look::kDimText, true);
  loading.SetActive(false);
  parts.loading = &loading;
  return button;
}

// A song of the chosen pack: its top edge at its position.
std::unique_ptr<Node> BuildMidiSongRow() {
  auto row = std::make_unique<Node>("MidiItem");
  AddRowBase(*row, {kMidiSongsWidth - 40, 96});
  RectTransform::Of(*row).pivot = {0.5f, 1};
  row->Add<ListRow>().title = &AddTitle(*row, {-100, 0}, {580, 70}, 38);
  AddLabel(AddBox(*row, "Hint", {300, 0}, {160, 60}), "PLAY", 32, look::kGreen, true);
  return row;
}

// Lays the pack buttons out in two columns from the content's top left and
// sizes the content to them.
class PackGrid : public Component {
 public:
  // Places every active child on each call, so packs added, removed or hidden later fall into
  // place without a call from outside. The content's height is touched only when the number of
  // active packs changes.
  void Update() override {
    Node& content = GetNode();
    int i = 0;
    for (Node* child : content.Children()) {
      // A hidden pack takes no cell: i counts only the active ones, so the following packs close
      // the gap.
      if (!child->IsActiveSelf()) continue;
      const int column = i % 2;
      const int row = i / 2;
      auto& rect = RectTransform::Of(*child);
      rect.anchor = {0, 1};
      // Positions are cell centres, hence the half sizes, and y is negative because it runs down
      // from the top edge. The fourth pack (i = 3) is in column 1, row 1: x = 16 + 148 + 312 = 476
      // and y = -(16 + 60 + 136) = -212.
      rect.localPosition = {kPackGap + kPackWidth / 2 + static_cast<float>(column) * (kPackWidth + kPackGap),
                            -(kPackGap + kPackHeight / 2 + static_cast<float>(row) * (kPackHeight + kPackGap))};
      ++i;
    }
    // (i + 1) / 2 rounds up to whole rows, so a last row with one pack still counts. Five packs
    // give 3 rows and 16 + 3 * 136 = 424.
    const float height = kPackGap + static_cast<float>((i + 1) / 2) * (kPackHeight + kPackGap);
    if (i == laidOut_) return;
    laidOut_ = i;
    RectTransform::Of(content).size.y = height;
    // The ScrollList sits on the parent view, so it has to be told the new height separately from
    // the content's own size.
    if (Node* view = content.Parent()) {
      if (auto* list = view->Get<ScrollList>()) list->SetContentHeight(height);
    }
  }

 private:
  // The number of packs the height was last set for. No count equals -1, so the first Update sets
  // the height even when there are no packs.
  int laidOut_ = -1;
};

// The tabs all cover the whole panel at the same place, so each starts hidden and should be shown
// only while the others are not. Children of a tab can use panel coordinates, as both are centred
// alike and equally large.
Node& AddTab(Node& panel, const char* name) {
  Node& tab = AddBox(panel, name, {0, 0}, {kPanelWidth, kPanelHeight});
  tab.SetActive(false);
  return tab;
}

// The built-in songs' names as the packaged content lists them; nothing when
// the list cannot be read.
std::optional<std::vector<std::string>> PackagedSongNames() {
  const std::string path = PackagedFolder::Path() + "/" + std::string(packaged::kSongNames);
  auto text = Files::ReadText(path);
  // An unreadable list is logged and reported as nullopt, which the caller can tell from a list
  // that was read but has no names.
  if (!text) {
    Log::Warning("The built-in songs are not listed: " + text.error().message);
    return std::nullopt;
  }
  auto parsed = Json::Parse(*text);
  // Text that does not parse and valid JSON that is not an array end in the same warning.
  if (!parsed || !parsed->is_array()) {
    Log::Warning("The built-in songs' list " + path + " is not a list of names");
    return std::nullopt;
  }
  std::vector<std::string> names;
  for (const auto& name : *parsed) {
    // Entries that are not strings are skipped without a warning: ["a", 3, "b"] gives a and b.
    if (name.is_string()) names.push_back(name.get<std::string>());
  }
  return names;
}

TabSongsController& BuildSongsTab(Node& panel, BoardPlayback& board) {
  Node& tab = AddTab(panel, "TabSongs");
  auto& songs = tab.Add<TabSongsController>();
  // Without a readable list songResource keeps the value it was constructed with, while an empty
  // list replaces it with no songs.
  if (auto names = PackagedSongNames()) songs.songResource = std::move(*names);
  List list = AddList(tab, "SongList", {0, kListY}, {kListWidth, kListHeight});
  songs.content = &list.content;
  songs.objItem = NodeTemplate(&BuildSongRow);
  songs.boardPlayback = &board;
  return songs;
}

TabRecordController& BuildRecordTab(Node& panel, BoardPlayback& board, KitController& kits) {
  Node& tab = AddTab(panel, "TabRecord");
  auto& records = tab.Add<TabRecordController>();
  List list = AddList(tab, "RecordList", {0, kListY}, {kListWidth, kListHeight});
  // The line hangs in the view and not in the content, so it does not count as a row when
  // EmptyHint looks at the content's children.
  Node& empty = AddBox(list.view, "Empty", {0, 0}, {kListWidth, 200});
  AddLabel(empty, "Recordings appear here: tap REC on the board, play, then STOP.", 34, look::kDimText);

  Node& overlay = AddBox(tab, "Loading", {0, kListY}, {kListWidth, kListHeight});
  auto& shade = overlay.Add<ImageView>();
  shade.color = {0, 0, 0, 0.78f};
  // The overlay has the list's position and size, and its shade takes the pointer, so the rows
  // beneath cannot be tapped while it is up.
  shade.blocksPointer = true;
  Node& spinner = AddBox(overlay, "imgLoading", {0, 30}, {900, 90});
  AddLabel(spinner, "Exporting ...", 52, look::kText, true);
  AddLabel(AddBox(overlay, "Hint", {0, -60}, {900, 60}), "Back (Esc) gives up", 32, look::kDimText);
  overlay.SetActive(false);

  records.content = &list.content;
  records.objItem = NodeTemplate(&BuildRecordRow);
  records.boardPlayback = &board;
  records.kitController = &kits;
  records.imgLoading = &spinner;
  records.isBackHeld = [] { return BackKey::IsHeldThisFrame(); };
  // Which grid the rows' Quantize moves a take to; each tap the next one.
  Button& grid = AddTextButton(tab, "btnQuantizeGrid", {560, kTabY}, {300, 96},
                               "GRID " + TakeQuantizer::GridName(records.quantize.grid), look::kGreen, 34);
  // The listener holds weak handles and looks both up at each click, so a click that comes after
  // the tab or the button is gone does nothing.
  WeakHandle<TabRecordController> tabHandle(&records);
  WeakHandle<Node> gridHandle(&grid.GetNode());
  grid.onClick.AddListener([tabHandle, gridHandle] {
    TabRecordController* controller = tabHandle.Get();
    Node* button = gridHandle.Get();
    if (!controller || !button) return;
    // The grid has to move on before the caption is made, because the caption is read back from
    // the controller's new value.
    controller->quantize.grid = TakeQuantizer::NextGrid(controller->quantize.grid);
    if (Node* label = button->FindChild("Label")) {
      if (auto* text = label->Get<TextLabel>())
        text->text = "GRID " + TakeQuantizer::GridName(controller->quantize.grid);
    }
  });
  // The hand-off is looked up at each call instead of being kept, since there may be none now and
  // one later. Null tells the caller that there is no map.
  records.noteMap = []() -> const MidiNoteMap* {
    const MidiHandOff* midi = MidiHandOff::Current();
    return midi ? &midi->Map() : nullptr;
  };
  return records;
}

TabMidiController& BuildMidiTab(Node& panel, BoardPlayback& board) {
  Node& tab = AddTab(panel, "TabMidi");
  auto& midi = tab.Add<TabMidiController>();
  // The lists are set flush with the two ends of kListWidth: left = -740 + 320 = -420 and right,
  // below, = 740 - 410 = 330.
  const float left = -kListWidth / 2 + kPackListWidth / 2;
  List packs = AddList(tab, "PackList", {left, kListY}, {kPackListWidth, kListHeight});
  auto& packContent = RectTransform::Of(packs.content);
  packContent.anchor.x = 0;
  packContent.pivot.x = 0;
  // PackGrid arranges the children of its own node and looks for the ScrollList on the parent, so
  // it belongs on the content and not on the view.
  packs.content.Add<PackGrid>();
  const float right = kListWidth / 2 - kMidiSongsWidth / 2;
  List songs = AddList(tab, "MidiSongList", {right, kListY}, {kMidiSongsWidth, kListHeight});

  midi.objGroup = NodeTemplate(&BuildPackButton);
  midi.contentGroup = &packs.content;
  midi.objItemGroup = NodeTemplate(&BuildMidiSongRow);
  midi.contentItemGroup = &songs.content;
  midi.boardPlayback = &board;
  midi.colorNormal = look::kRow;
  midi.colorSelected = look::kAccent;
  return midi;
}

// Shows the "Empty" line of a list while its content has no row.
class EmptyHint : public Component {
 public:
  WeakHandle<Node> content;
  WeakHandle<Node> hint;
  void Update() override {
    Node* rows = content.Get();
    Node* line = hint.Get();
    // Either node may have been destroyed before this component, in which case there is nothing to
    // show or hide.
    if (!rows || !line) return;
    const std::vector<Node*> children = rows->Children();
    // none_of is true for an empty range, so no children at all and only hidden children both
    // count as empty.
    const bool isEmpty =
        std::none_of(children.begin(), children.end(), [](const Node* row) { return row->IsActiveSelf(); });
    // The active state is set only when it differs, so SetActive is not called again on every
    // Update.
    if (line->IsActiveSelf() != isEmpty) line->SetActive(isEmpty);
  }
};

}  // namespace

// The listeners below keep references to dialogs, the play controller and the songs tab, so those
// have to live as long as the buttons can be clicked. The board and the kits are passed on to the
// tabs as pointers and are not owned.
PlayDialogController& BuildPlayDialog(Node& root, DialogController& dialogs, BoardPlayback& board,
                                      KitController& kits) {
  auto [dialog, panel] = AddDialog(root, "PlayDialog", {kPanelWidth, kPanelHeight});
  auto& controller = dialog.Add<PlayDialogController>();
  AddDialogHeader(panel, "Play along").onClick.AddListener([&dialogs] { dialogs.ShowPlayDialog(false); });

  // The tab buttons are tinted whole (white, grey when chosen), so their
  // captions are dark.
  Node& strip = AddBox(panel, "TAB left", {-330, kTabY}, {900, 96});
  struct TabButton {
    const char* name;
    const char* caption;
    const char* tab;
    float x;
    // The PlayDialogController field that receives this button, which lets one loop fill all
    // three.
    WeakHandle<Node> PlayDialogController::*handle;
  };
  for (const TabButton& entry :
       {TabButton{"Songs", "SONGS", "Song", -300, &PlayDialogController::btnTabSongs},
        TabButton{"Recorded", "RECORDED", "Recorded", 0, &PlayDialogController::btnTabRecorded},
        TabButton{"Midi", "MIDI", "Midi", 300, &PlayDialogController::btnTabMidi}}) {
    Button& button = AddTextButton(strip, entry.name, {entry.x, 0}, {280, 96}, entry.caption, {1, 1, 1, 1}, 36);
    if (auto* label = button.GetNode().FindChild("Label")->Get<TextLabel>()) label->color = look::kField;
    // The tab value is what ShowTab receives and differs from the node's name: the button "Songs"
    // passes "Song". The listener owns a copy of it, because entry is gone when the loop ends.
    button.onClick.AddListener([&controller, tab = std::string(entry.tab)] { controller.ShowTab(tab); });
    controller.*entry.handle = &button.GetNode();
  }

  auto& songs = BuildSongsTab(panel, board);
  // Takes the same spot and size as the record tab's grid button. That one is hidden along with
  // its tab, but this one is a child of the panel, so the play controller gets a handle to it
  // below.
  Button& import = AddTextButton(panel, "btnOpenSongLocal", {560, kTabY}, {300, 96}, "IMPORT MP3", look::kGreen, 34);
  import.onClick.AddListener([&songs] { songs.LoadLocalSong();
});
auto& records = BuildRecordTab(panel, board, kits);
auto& midi = BuildMidiTab(panel, board);

if (Node* list = records.GetNode().FindChild("RecordList")) {
  // The component sits on the tab and not on the line it controls, so hiding the line does not
  // hide the component too.
  auto& hint = records.GetNode().Add<EmptyHint>();
  hint.content = records.content;
  hint.hint = list->FindChild("Empty");
}

Node& promo = AddBox(panel, "Promo", {0, -460}, {1000, 70});
auto& promoImage = promo.Add<ImageView>();
promoImage.preserveAspect = true;
promo.Add<Button>();
AddLabel(AddBox(promo, "Title", {0, 0}, {980, 60}), "", 32, look::kText, true);
promo.SetActive(false);

controller.tabSongsController = &songs;
controller.btnOpenSongLocal = &import.GetNode();
controller.tabRecordController = &records;
controller.tabMidiController = &midi;
controller.objPromo = &promo;

// The dialog controller keeps these callbacks, possibly for longer than the dialog exists. With
// the weak handle, open and close then do nothing and isShow answers false.
WeakHandle<PlayDialogController> handle(&controller);
dialogs.playDialogController = {
    .open =
        [handle] {
          if (auto* play = handle.Get()) play->Open();
        },
    .close =
        [handle] {
          if (auto* play = handle.Get()) play->Close();
        },
    .isShow =
        [handle] {
          const auto* play = handle.Get();
          return play && play->isShow;
        },
};
return controller;
}  // namespace dp

}  // namespace dp
