/*
 * Brings up a KitController on an engine screen so that tests can drive its lists of user and
 * server kits. The constructor stores the kit files, StartCatalogue builds the nodes and runs the
 * step that loads them, and Restart does the same again on a new engine. Kit files or row
 * factories that a test wants different have to be in place before StartCatalogue. The raw
 * pointers kits and info point into the node tree, so they are good only until the dialog is
 * destroyed.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kits/item_kit.h"
#include "kits/kit_controller.h"
#include "kits_fixture.h"
#include "platform/list_row.h"
#include "services/engine/node_template.h"
#include "services/ui/button.h"
#include "services/ui/image_view.h"
#include "services/ui/text_label.h"

namespace dp {

// The board screen's catalogue with row templates shaped like the kit
// dialog's, the default kit installed and the new-kit template packaged.
class CatalogueTest : public KitsTest {
 protected:
  // Changes just the network fact and hands the other device facts back as they were, so these
  // tests run as if offline.
  CatalogueTest() {
    DeviceFacts facts = Device::Instance().Facts();
    facts.networkReachable = false;
    Device::Instance().SetFacts(facts);
    WriteData("KitDefault/kit.txt", MakeKit("DefaultKit").ToJson());
    WriteData("KitDefault/pads_1_a0.wav", "RIFF-default-a0");
    WriteContent("kit.txt", MakeKit("Template").ToJson());
    WriteContent("silent.wav", "RIFF-silent");
  }

  static std::unique_ptr<Node> UserRow() {
    auto row = std::make_unique<Node>("row");
    auto& parts = row->Add<ListRow>();
    AddCommonParts(*row, parts);
    parts.btnUse = &row->AddChild("Use").Add<Button>();
    parts.btnDelete = &row->AddChild("Delete").Add<Button>();
    parts.btnShare = &row->AddChild("Share").Add<Button>();
    AddLinks(*row, parts);
    return row;
  }
  // Used and Loading are linked as whole nodes although both carry a button, while Download is
  // linked as the button itself.
  static std::unique_ptr<Node> ServerRow() {
    auto row = std::make_unique<Node>("row");
    auto& parts = row->Add<ListRow>();
    AddCommonParts(*row, parts);
    parts.btnDownload = &row->AddChild("Download").Add<Button>();
    Node& used = row->AddChild("Used");
    used.Add<Button>();
    parts.used = &used;
    Node& loading = row->AddChild("Loading");
    loading.Add<Button>();
    parts.loading = &loading;
    AddLinks(*row, parts);
    return row;
  }
  static void AddCommonParts(Node& row, ListRow& parts) {
    parts.icon = &row.AddChild("Icon").Add<ImageView>();
    parts.title = &row.AddChild("Title").Add<TextLabel>();
    parts.subtitle = &row.AddChild("Author").Add<TextLabel>();
  }
  static void AddLinks(Node& row, ListRow& parts) {
    parts.btnYoutube = &row.AddChild("Youtube").Add<Button>();
    parts.btnFacebook = &row.AddChild("FB").Add<Button>();
  }

  // The board screen comes up: the catalogue loads at its first frame.
  void StartCatalogue() {
    Node& screen = engine->Screen().AddChild("KitDialog");
    Node& users = screen.AddChild("contentKitUser");
    Node& servers = screen.AddChild("contentKitURL");
    info = &screen.AddChild("contentKitInfo");
    info->SetActive(false);
    kits = &screen.AddChild("KitController").Add<KitController>();
    // Templates, containers and the callback are linked before Step, because the first frame
    // already loads the catalogue through them.
    kits->itemKitSpawnUser = NodeTemplate(userRow);
    kits->itemKitSpawnList = NodeTemplate(serverRow);
    kits->contentKitUser = &users;
    kits->contentKitURL = &servers;
    kits->contentKitInfo = info;
    kits->generateDrum = [this](std::optional<JsonData> data) { generated.push_back(std::move(data)); };
    Step();
    // A failed ASSERT leaves just this helper; the calling test carries on.
    ASSERT_TRUE(kits->isInit);
  }

  // The app is killed and started again: what was not flushed is lost.
  void Restart() {
    // The old dialog is destroyed before its engine is replaced. Clearing kits and generated keeps
    // the dead controller and its drums out of the new run.
    if (Node* dialog = engine->Screen().FindChild("KitDialog")) dialog->DestroyImmediate();
    kits = nullptr;
    OpenStore();
    NewEngine();
    EXPECT_TRUE(ApiAds::Init());
    generated.clear();
    StartCatalogue();
  }

  std::vector<std::string> UserIds() const { return kits->listKitUser.Ids(); }
  // Every toast shown, in order.
  std::vector<std::string> Toasts() const {
    std::vector<std::string> texts;
    for (const auto& call : bridge->CallsOf("ShowToast")) {
      if (call.args.empty()) continue;
      // The text may come as a plain string or as a JavaString; a first argument of another type
      // adds nothing.
      if (auto* text = std::get_if<std::string>(&call.args[0])) texts.push_back(*text);
      if (auto* text = std::get_if<JavaString>(&call.args[0])) texts.push_back(text->text);
    }
    return texts;
  }
  // The id has to be in the list, since the result of Find is dereferenced at once.
  ItemKit& User(const std::string& id) { return **kits->listKitUser.Find(id); }
  bool IsInteractable(Node& row, const char* child) { return row.FindChild(child)->Get<Button>()->IsInteractable(); }

  // The row templates StartCatalogue links.
  NodeTemplate::Factory userRow = UserRow;
  NodeTemplate::Factory serverRow = ServerRow;
  KitController* kits = nullptr;
  Node* info = nullptr;
  std::vector<std::optional<JsonData>> generated;
};

}  // namespace dp
