/*
 * Builds the kit dialog: a tab for the kits on the device, a tab for the server's kits, and over
 * them a tutorial and a delete confirmation. Rows are not made here; two builder functions go to
 * the KitController as templates, together with the list contents that receive the rows. Each row
 * carries a ListRow pointing at its parts, and small components on the rows poll the kit's state
 * every frame and adjust captions, buttons and progress. Clicks go to the row's kit, the
 * KitDialogController or the DialogController, while the KitController reaches back through two
 * callbacks.
 */
#include "app/screens/kit_dialog.h"

#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "app/screen_layout.h"
#include "app/screens/dialog_layout.h"
#include "kits/item_kit.h"
#include "kits/item_kit_url.h"
#include "kits/kit_controller.h"
#include "kits/kit_dialog_controller.h"
#include "platform/list_row.h"
#include "platform/packaged_content.h"
#include "services/engine/engine.h"
#include "services/engine/node_template.h"
#include "services/ui/image_view.h"
#include "services/ui/rect_transform.h"
#include "services/ui/scroll_list.h"
#include "services/ui/text_label.h"
#include "shell/dialog_controller.h"

namespace dp {
namespace {

constexpr float kPanelWidth = 1560;
constexpr float kPanelHeight = 1000;
constexpr float kListWidth = 1480;
constexpr float kListHeight = 680;
constexpr float kListY = -50;
constexpr float kRowWidth = 1440;
constexpr float kRowHeight = 220;
constexpr float kTabY = 335;
constexpr float kBarWidth = 260;

// A row hangs from the top edge of its list's content.
Node& AddRow(Node& row) {
  auto& rect = RectTransform::Of(row);
  rect.size = {kRowWidth, kRowHeight};
  // Only the anchor moves to the top edge; the pivot is left alone. The scrolling code at the end
  // of BuildKitDialog relies on this, as it takes localPosition.y for the row's centre, measured
  // down from the top of the content.
  rect.anchor = {0.5f, 1};
  row.Add<ImageView>().color = look::kRow;
  return row;
}

void AddIcon(Node& row, ListRow& parts) {
  Node& icon = AddBox(row, "Icon", {-kRowWidth / 2 + 110, 0}, {180, 180});
  auto& image = icon.Add<ImageView>();
  // The packaged default icon is what a row shows until another picture is set on it.
  image.resource = std::string(packaged::kDefaultKitIcon);
  image.preserveAspect = true;
  parts.icon = &image;
}

void AddNameAndAuthor(Node& row, ListRow& parts) {
  auto& title = AddLabel(AddBox(row, "Title", {-220, 38}, {560, 70}), "", 48, look::kText, true);
  title.alignment = TextAlignment::Left;
  title.shrinksToFit = true;
  parts.title = &title;
  auto& author = AddLabel(AddBox(row, "Author", {-220, -38}, {560, 50}), "", 32, look::kDimText);
  author.alignment = TextAlignment::Left;
  author.shrinksToFit = true;
  parts.subtitle = &author;
}

// The kit's video and social pages; the row's kit opens them.
template <typename Kit>
void AddLinks(Node& row, ListRow& parts, Kit& kit) {
  // The template serves both ItemKit and ItemKitURL, which offer the same two click methods. The
  // listeners hold the kit weakly, so a click after the component is gone does nothing.
  WeakHandle<Kit> handle(&kit);
  parts.btnYoutube = &AddTextButton(row, "Youtube", {140, 38}, {150, 64}, "Youtube", Color::FromBytes(200, 30, 30), 28);
  parts.btnYoutube->onClick.AddListener([handle] {
    if (Kit* entry = handle.Get()) entry->OnClickYoutube();
  });
  parts.btnFacebook = &AddTextButton(row, "FB", {140, -38}, {150, 64}, "FB", Color::FromBytes(59, 89, 152), 28);
  parts.btnFacebook->onClick.AddListener([handle] {
    if (Kit* entry = handle.Get()) entry->OnClickFB();
  });
}

// A server kit without a video or social page shows no button for it.
class LinkButtons : public Component {
 public:
  // A row is built before its kit is known, so the buttons cannot simply be left out; this checks
  // them every frame instead. A button that is not interactable counts as having no page. The
  // component only hides buttons and does not bring them back.
  void Update() override {
    const ListRow* parts = GetNode().Get<ListRow>();
    if (!parts) return;
    for (Button* button : {parts->btnYoutube.Get(), parts->btnFacebook.Get()}) {
      if (button && button->GetNode().IsActiveSelf() && !button->IsInteractable()) button->GetNode().SetActive(false);
    }
  }
};

// The "Use" caption says "IN USE" while its kit plays on the board.
class UseCaption : public Component {
 public:
  void Update() override {
    const ItemKit* kit = GetNode().Get<ItemKit>();
    const ListRow* parts = GetNode().Get<ListRow>();
    Button* use = parts ? parts->btnUse.Get() : nullptr;
    // Each step of this chain may come out null, and the update then leaves the caption as it is.
    TextLabel* label = use ? use->GetNode().GetInChildren<TextLabel>() : nullptr;
    if (!kit || !label) return;
    const char* caption = kit->isInUse ? "IN USE" : "USE";
    // The text is assigned only when it differs, so a row whose state has not changed leaves its
    // label untouched.
    if (label->text != caption) label->text = caption;
  }
};

// A server row's "Loading" block follows its download: the bar's fill and
// the caption's percentage, or a moving block while the length is unknown.
class DownloadProgress : public Component {
 public:
  // Runs each frame but works only while "Loading" is active; whoever starts or ends a download
  // has to switch that node. Progress() without a value means the length is unknown and selects
  // the moving block.
  void Update() override {
    const ItemKitURL* kit = GetNode().Get<ItemKitURL>();
    const ListRow* parts = GetNode().Get<ListRow>();
    Node* loading = parts ? parts->loading.Get() : nullptr;
    if (!kit || !loading || !loading->IsActiveSelf()) {
      // Resetting here lets the next download's block start at the left end again.
      sweep_ = 0;
      return;
    }
    Node* fill = loading->FindDescendant("Fill");
    Node* caption = loading->FindDescendant("Label");
    TextLabel* label = caption ? caption->Get<TextLabel>() : nullptr;
    if (!fill || !label) return;
    auto& rect = RectTransform::Of(*fill);
    std::string text = "Loading ...";
    if (std::optional<float> part = kit->Progress()) {
      // With a progress of 0.5 the fill is 130 of 260 wide and the caption reads "Loading 50%".
      // The position is set back to 0 too, because the moving block may have left it elsewhere.
      rect.size.x = kBarWidth * *part;
      rect.localPosition.x = 0;
      // The cast cuts the fraction off, so 0.999 still reads 99% and 100% appears only when the
      // part reaches 1.
      text = "Loading " + std::to_string(static_cast<int>(*part * 100)) + "%";
    } else {
      constexpr float kBlock = kBarWidth / 4;
      // sweep_ runs from 0 to 2 at 0.8 per second and wraps, so one trip to and fro takes 2.5
      // seconds. Unscaled time keeps the block's speed independent of the engine's time scale.
      sweep_ = std::fmod(sweep_ + static_cast<float>(Engine::Current().UnscaledDeltaTime()) * 0.8f, 2.0f);
      // Folds the sweep into a there-and-back position between 0 and 1: 0.5 gives 0.5 on the way
      // right, and 1.5 gives 0.5 on the way back.
      const float at = sweep_ < 1 ? sweep_ : 2 - sweep_;
      rect.size.x = kBlock;
      // The block is 65 wide, so its left edge travels 260 - 65 = 195 and the block never leaves
      // the bar; halfway it stands at 97.5.
      rect.localPosition.x = at * (kBarWidth - kBlock);
    }
    if (label->text != text) label->text = text;
  }

 private:
  float sweep_ = 0;
};

// The icon, the name, the author, the links and the row's buttons, linked
// in the row's ListRow.
std::unique_ptr<Node> BuildUserRow() {
  // The caller owns the finished row, and the parts belong to the row's nodes; ListRow only points
  // at them.
  auto row = std::make_unique<Node>("ItemKit");
  AddRow(*row);
  auto& parts = row->Add<ListRow>();
  AddIcon(*row, parts);
  AddNameAndAuthor(*row, parts);
  AddLinks(*row, parts, row->Add<ItemKit>());
  parts.btnUse = &AddTextButton(*row, "Use", {290, 0}, {160, 110}, "USE", look::kGreen, 30);
  // Our own archive above, the drumkit other drum programs read below; the
  // captions a little smaller, as they are longer in some languages ("BAGIKAN").
  parts.btnShare = &AddTextButton(*row, "Share", {460, 28}, {160, 52}, "SHARE", look::kBlue, 26);
  parts.btnShareDrumkit = &AddTextButton(*row, "ShareDrumkit", {460, -28}, {160, 52}, "DRUMKIT", look::kBlue, 24);
  parts.btnDelete = &AddTextButton(*row, "Delete", {630, 0}, {160, 110}, "DELETE", look::kRed, 30);
  row->Add<UseCaption>();
  return row;
}

std::unique_ptr<Node> BuildServerRow() {
  auto row = std::make_unique<Node>("ItemKitURL");
  AddRow(*row);
  auto& parts = row->Add<ListRow>();
  AddIcon(*row, parts);
  AddNameAndAuthor(*row, parts);
  AddLinks(*row, parts, row->Add<ItemKitURL>());
  parts.btnDownload = &AddTextButton(*row, "Download", {540, 0}, {300, 110}, "DOWNLOAD", look::kAccent, 32);
  // "Download", "Used" and "Loading" share the same place and size, so just one of them should be
  // active at a time. The last two start hidden, which leaves the button showing on a new row.
  Node& used = AddBox(*row, "Used", {540, 0}, {300, 110});
  parts.used = &used;
  used.Add<ImageView>().color = look::kField;
  AddLabel(used.AddChild("Label"), "ON THIS DEVICE", 28, look::kGreen, true);
  used.SetActive(false);
  // While the archive arrives: a bar that fills when the server gave the
  // archive's length, and a block that runs to and fro when it did not.
  Node& loading = AddBox(*row, "Loading", {540, 0}, {300, 110});
  parts.loading = &loading;
  AddLabel(AddBox(loading, "Label", {0, 18}, {300, 60}), "Loading ...", 32, look::kDimText, true);
  Node& bar = AddBox(loading, "Bar", {0, -32}, {kBarWidth, 16});
  bar.Add<ImageView>().color = look::kField;
  Node& fill = AddBox(bar, "Fill", {0, 0}, {0, 16});
  // With anchor and pivot at the left middle, the fill's x is the distance of its left edge from
  // the bar's. DownloadProgress counts on that for both the growing bar and the moving block.
  RectTransform::Of(fill).anchor = {0, 0.5f};
  RectTransform::Of(fill).pivot = {0, 0.5f};
  fill.Add<ImageView>().color = look::kAccent;
  loading.SetActive(false);
  row->Add<LinkButtons>();
  row->Add<DownloadProgress>();
  return row;
}

// The two nodes of a scrolling list: view is the fixed window that is shown or hidden as a tab,
// and content is the node inside it that holds the rows and is scrolled.
struct List {
  Node& view;
  Node& content;
};

List AddList(Node& panel, const char* name) {
  Node& view = AddBox(panel, name, {0, kListY}, {kListWidth, kListHeight});
  view.Add<ImageView>().color = look::kField;
  Node& content = view.AddChild("Content");
  RectTransform::Of(content).size = {kListWidth, kListHeight};
  auto& scroll = view.Add<ScrollList>();
  scroll.SetContent(content);
  return {view, content};
}

// A line under the shown tab.
class TabMarks : public Component {
 public:
  WeakHandle<Node> userList;
  WeakHandle<Node> userMark;
  WeakHandle<Node> serverMark;
  void Update() override {
    const Node* list = userList.Get();
    if (!list) return;
    // The marks are derived from whether the user list is active, so code that switches tabs need
    // not report it here. Both marks start active, and the first update hides the wrong one.
    const bool isUserTab = list->IsActiveSelf();
    if (Node* mark = userMark.Get(); mark && mark->IsActiveSelf() != isUserTab) mark->SetActive(isUserTab);
    // The comparison is the reverse of the one above: being active while the user tab shows is the
    // wrong state for this mark.
    if (Node* mark = serverMark.Get(); mark && mark->IsActiveSelf() == isUserTab) mark->SetActive(!isUserTab);
  }
};

// Lays a dimmed button over the whole panel, so a tap goes to OnClickTutorInfo wherever it lands.
// The overlay and all bubbles start hidden, and the controller gets pointers to them in order to
// show them.
void AddTutorial(Node& panel, KitDialogController& controller) {
  Node& overlay = AddBox(panel, "InfoKitParent", {0, 0}, {kPanelWidth, kPanelHeight});
  overlay.Add<ImageView>().color = {0, 0, 0, 0.55f};
  overlay.Add<Button>().onClick.AddListener([&controller] { controller.OnClickTutorInfo(); });
  struct Bubble {
    const char* name;
    Vec2 position;
    const char* text;
  };
  const Bubble bubbles[] = {
      {"Balao1", {-380, -200}, "MY KITS: every kit on this device. USE plays it on the board."},
      {"Balao2", {-220, -200}, "SERVER KITS: more kits to get from the server."},
      {"Balao3", {300, -200}, "NEW KIT makes a kit of your own to fill in edit mode."},
      {"Balao4", {380, -200}, "IMPORT adds a kit archive from this device."},
  };
  for (std::size_t i = 0; i < std::size(bubbles); ++i) {
    const Bubble& bubble = bubbles[i];
    Node& node = AddBox(overlay, bubble.name, bubble.position, {760, 170});
    // The order of the table is the order of the controller's slots, and tutorBubbles must have at
    // least as many slots as the table has entries.
    controller.tutorBubbles.at(i) = &node;
    node.Add<ImageView>().color = look::kBalloon;
    auto& text = AddLabel(AddBox(node, "Text", {0, 18}, {700, 110}), bubble.text, 36, look::kField, true);
    text.wraps = true;
    AddLabel(AddBox(node, "Hint", {0, -62}, {700, 36}), "tap to continue", 26, Color::FromBytes(90, 70, 20));
    node.SetActive(false);
  }
  overlay.SetActive(false);
  controller.InfoKitParent = &overlay;
}

// The question covers the whole panel and its shade blocks the pointer, so the lists behind cannot
// be used until it is answered. The message starts empty, because the kit's name is known only
// when a deletion is asked for.
void AddDeleteConfirmation(Node& panel, KitDialogController& controller) {
  Node& confirm = AddBox(panel, "ConfirmDelete", {0, 0}, {kPanelWidth, kPanelHeight});
  auto& shade = confirm.Add<ImageView>();
  shade.color = {0, 0, 0, 0.6f};
  shade.blocksPointer = true;
  Node& box = AddBox(confirm, "Box", {0, 0}, {980, 420});
  box.Add<ImageView>().color = look::kPanelEdge;
  Node& inner = AddBox(box, "Inner", {0, 0}, {972, 412});
  inner.Add<ImageView>().color = look::kPanel;
  controller.txtConfirmDelete = &AddLabel(AddBox(inner, "Message", {0, 80}, {880, 160}), "", 44, look::kText, true);
  Button& remove = AddTextButton(inner, "btnConfirmDelete", {-200, -120}, {320, 110}, "DELETE", look::kRed);
  remove.onClick.AddListener([&controller] { controller.OnClickConfirmDelete(); });
  // Only the delete button takes this flag; KEEP has to be pressed.
  remove.confirmsOnEnter = true;
  AddTextButton(inner, "btnCancelDelete", {200, -120}, {320, 110}, "KEEP", look::kBlue)
      .onClick.AddListener([&controller] { controller.OnClickCancelDelete(); });
  confirm.SetActive(false);
  controller.objConfirmDelete = &confirm;
}

}  // namespace

KitDialogController& BuildKitDialog(Node& root, KitController& kits, DialogController& dialogs) {
  auto [dialog, panel] = AddDialog(root, "KitDialog", {kPanelWidth, kPanelHeight});
  auto& controller = dialog.Add<KitDialogController>();
  controller.kitController = &kits;
  // The listeners keep plain references to dialogs, which therefore has to outlive this dialog's
  // buttons.
  AddDialogHeader(panel, "Kits").onClick.AddListener([&dialogs] { dialogs.ShowKitDialog(false); });

  Button& userTab = AddTextButton(panel, "btnUserKits", {-560, kTabY}, {320, 96}, "MY KITS", look::kBlue);
  Button& serverTab = AddTextButton(panel, "btnServerKits", {-220, kTabY}, {320, 96}, "SERVER KITS", look::kBlue);
  userTab.onClick.AddListener([&controller] { controller.OnClickUsersKits(); });
  serverTab.onClick.AddListener([&controller] { controller.OnClickListKits(); });
  Node& userMark = AddBox(userTab.GetNode(), "Mark", {0, -44}, {320, 8});
  userMark.Add<ImageView>().color = look::kAccent;
  Node& serverMark = AddBox(serverTab.GetNode(), "Mark", {0, -44}, {320, 8});
  serverMark.Add<ImageView>().color = look::kAccent;

  Button& newKit = AddTextButton(panel, "btnNewKit", {300, kTabY}, {300, 96}, "+ NEW KIT", look::kGreen);
  newKit.onClick.AddListener([&dialogs] { dialogs.ShowInputNewNameKit(); });
  AddTextButton(panel, "btnImport", {600, kTabY}, {240, 96}, "IMPORT", look::kBlue).onClick.AddListener([&controller] {
    controller.LoadKitFromDevice();
  });

  List user = AddList(panel, "UserList");
  List server = AddList(panel, "ServerList");
  // The dialog starts on the user's kits; the server list stays hidden until its tab is chosen.
  server.view.SetActive(false);
  Node& info = AddRow(server.content.AddChild("Info"));
  // AddRow has just added the image, so the pointer is not null here; the panel's colour replaces
  // that of a normal row.
  info.Get<ImageView>()->color = look::kPanel;
  AddLabel(info, "New kits appear here when the server list is fetched.", 36, look::kDimText);
  info.SetActive(false);

  auto& marks = dialog.Add<TabMarks>();
  marks.userList = &user.view;
  marks.userMark = &userMark;
  marks.serverMark = &serverMark;

  // The strip spans -490 to -400, between the lists' lower edge at -390 and the panel's at -500.
  Node& promo = AddBox(panel, "Promo", {0, -445}, {1000, 90});
  auto& promoImage = promo.Add<ImageView>();
  promoImage.preserveAspect = true;
  promo.Add<Button>();
  AddLabel(AddBox(promo, "Title", {0, 0}, {980, 80}), "", 34, look::kText, true);
  promo.SetActive(false);
  controller.objPromo = &promo;

  // Both overlays cover the full panel and are added after its tabs, lists and buttons; keep them
  // last among its children.
  AddTutorial(panel, controller);
  AddDeleteConfirmation(panel, controller);

  // The kit controller receives the row builders and the nodes to fill here, so this must have run
  // before it creates any rows.
  kits.itemKitSpawnUser = NodeTemplate(&BuildUserRow);
  kits.itemKitSpawnList = NodeTemplate(&BuildServerRow);
  kits.contentKitUser = &user.content;
  kits.contentKitURL = &server.content;
  kits.contentKitInfo = &info;
  kits.scrollUserKit = &user.view;
  kits.scrollKitList = &server.view;
  kits.btnNewKit = &newKit.GetNode();
  // These callbacks are stored in the kit controller, which may outlive the dialog, so they hold
  // its parts weakly and do nothing once those are gone.
  WeakHandle<KitDialogController> handle(&controller);
  kits.onAskDeleteKit = [handle](const std::string& id) {
    if (KitDialogController* kitDialog = handle.Get()) kitDialog->AskDeleteKit(id);
  };
  // A downloaded or imported kit: the user list scrolls just far enough to show its row.
  WeakHandle<Node> userView(&user.view);
  kits.onShowUserKit = [userView](const std::string& id) {
    Node* view = userView.Get();
    auto* scroll = view ? view->Get<ScrollList>() : nullptr;
    Node* content = scroll ? scroll->Content() : nullptr;
    // Rows are looked up by node name, so a row must have been renamed from "ItemKit" to its kit's
    // id by then; without a match the list stays where it is.
    Node* row = content ? content->FindChild(id) : nullptr;
    if (!row) return;
    const auto& rect = RectTransform::Of(*row);
    // Turns the row's centre, negative below the top, into distances from the top of the content.
    // A 220 high row centred at -1010 has its top at 900 and its bottom at 1120.
    const float top = -rect.localPosition.y - rect.size.y / 2;
    const float bottom = top + rect.size.y;
    // A row above the window is brought to its upper edge, one below to its lower edge, and a row
    // fully in view moves nothing. With a 680 high window at position 0, the bottom at 1120 gives
    // a scroll position of 440.
    if (top < scroll->ScrollPosition()) {
      scroll->SetScrollPosition(top);
    } else if (bottom > scroll->ScrollPosition() + scroll->ViewportHeight()) {
      scroll->SetScrollPosition(bottom - scroll->ViewportHeight());
    }
  };
  return controller;
}

}  // namespace dp
