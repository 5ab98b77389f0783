/*
 * Checks that icons are fetched only for rows in or near the view, given up when their rows scroll
 * away and then brought back from memory; the icon cache is also tested alone. The list test
 * serves a catalogue of sixty kits, then moves the view, steps a few frames and looks at the
 * result from two sides: the server's hit counts and the images on the rows. Hits add up over the
 * test, so Fetched grows while Showing follows the view.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "kits/kit_icon_cache.h"
#include "kits/list_kit_default.h"
#include "server_kits_fixture.h"
#include "services/ui/image_view.h"
#include "services/ui/rect_transform.h"
#include "services/ui/scroll_list.h"

namespace dp {
namespace {

constexpr int kKits = 60;
// The distance from one row to the next. The view of 680 spans about 2.9 of them.
constexpr float kRowStep = 233;

std::string Id(int i) { return "k" + std::to_string(i); }
std::string Icon(int i) { return "icons/k" + std::to_string(i) + ".png"; }

// The catalogue with its server rows in a scroll list shaped like the kit
// dialog's: a view 680 high, three rows on screen.
class ServerKitIconsTest : public ServerKitsTest {
 protected:
  // Builds the dialog's nodes by hand and sets the controller's fields before the first Step, so
  // the controller finds them filled in when it runs its first frame. `content` is both what the
  // list scrolls and the parent given for server rows.
  void StartWithScrollList() {
    Node& screen = engine->Screen().AddChild("KitDialog");
    Node& users = screen.AddChild("contentKitUser");
    Node& view = screen.AddChild("ServerList");
    RectTransform::Of(view).size = {1480, 680};
    Node& content = view.AddChild("Content");
    scroll = &view.Add<ScrollList>();
    scroll->SetContent(content);
    info = &content.AddChild("contentKitInfo");
    kits = &screen.AddChild("KitController").Add<KitController>();
    kits->itemKitSpawnUser = NodeTemplate(UserRow);
    kits->itemKitSpawnList = NodeTemplate(ServerRow);
    kits->contentKitUser = &users;
    kits->contentKitURL = &content;
    kits->contentKitInfo = info;
    kits->scrollKitList = &view;
    kits->iconDef = iconDef;
    Step();
  }

  // The rows whose icon the server was asked for, and how often each.
  std::vector<int> Fetched() {
    std::vector<int> rows;
    for (int i = 0; i < kKits; ++i) {
      // Any icon asked for twice fails here, so each call of Fetched also checks for repeated
      // requests.
      int hits = server.Hits(Icon(i));
      EXPECT_LE(hits, 1) << "icon of row " << i << " fetched " << hits << " times";
      if (hits > 0) rows.push_back(i);
    }
    return rows;
  }
  std::vector<int> Showing() {
    std::vector<int> rows;
    for (int i = 0; i < kKits; ++i) {
      // Row gives null for a kit not yet listed, so this may be called only once all sixty rows
      // are there.
      ItemKitURL& row = *Row(Id(i));
      const auto& shown = row.GetNode().Child(0).Get<ImageView>()->image;
      // The flag alone is not enough: the image must also exist and be another object than the
      // placeholder, which is told by its pointer.
      if (row.imageisLoaded && shown && shown != iconDef) rows.push_back(i);
    }
    return rows;
  }
  // Both ends are included: Range(27, 34) holds eight rows.
  static std::vector<int> Range(int first, int last) {
    std::vector<int> rows;
    for (int i = first; i <= last; ++i) rows.push_back(i);
    return rows;
  }
  std::set<std::string> TopOfDataFolder() const {
    std::set<std::string> top;
    // The iterator stays at the top level and has no fixed order, hence the set.
    for (const auto& entry : std::filesystem::directory_iterator(dataDir)) top.insert(entry.path().filename());
    return top;
  }

  FlakyKitServer server;
  ScrollList* scroll = nullptr;
  std::shared_ptr<const Image> iconDef = std::make_shared<const Image>(Image::Blank(1, 1));
};

TEST_F(ServerKitIconsTest, ALongListWritesNoFolderAndFetchesIconsOnlyForTheRowsInView) {
  const std::string png = Files::ReadText(BuiltServerTree() + "/midis/kits/pads/icons/KitBatuCadas.png").value();
  ListKitDefault list;
  // All icons have the same bytes but their own addresses, so hits are counted by row. The fourth
  // field, K0 to K59, is the name expected for a kit's folder after its download.
  for (int i = 0; i < kKits; ++i) {
    list.kits.push_back(
        {Id(i), "Kit " + std::to_string(i), "A", "K" + std::to_string(i), Id(i) + ".zip", Icon(i), "", ""});
    server.Replace(Icon(i), png);
  }
  server.ServeList(list.ToJson());
  // The mirror is set before the controller starts, so the list it asks for comes from the test's
  // server.
  UseMirror(server.Root());
  StartWithScrollList();
  ASSERT_TRUE(StepUntil([&] { return kits->listKitURL.Count() == kKits; }));
  // A few more frames give the listed rows time to ask for icons, which they must not do yet.
  Step(3);
  EXPECT_EQ(Fetched(), std::vector<int>{}) << "the server tab is closed";
  EXPECT_EQ(TopOfDataFolder(), std::set<std::string>{"KitDefault"}) << "listing makes no folder";

  // Rows 0-2 are on screen, 3 and 4 within two rows of it.
  kits->OnClickListKits();
  Step(3);
  EXPECT_EQ(Fetched(), Range(0, 4));
  EXPECT_EQ(Showing(), Range(0, 4));

  // Scrolled to row 30: rows 29-31 are on screen (27-34 with the margin);
  // the rows left behind give their icons up.
  scroll->SetScrollPosition(kRowStep * 30);
  Step(3);
  // Earlier hits stay counted, so the first five rows are expected beside the eight new ones:
  // thirteen in all. Fetched lists rows in rising order, and so must this vector.
  std::vector<int> both = Range(0, 4);
  for (int i : Range(27, 34)) both.push_back(i);
  EXPECT_EQ(Fetched(), both);
  EXPECT_EQ(Showing(), Range(27, 34));
  EXPECT_EQ((*Row(Id(0))).GetNode().Child(0).Get<ImageView>()->image, iconDef);

  // Back at the top the icons come from memory: the server is not asked again.
  scroll->ScrollToTop();
  Step(3);
  EXPECT_EQ(Fetched(), both);
  EXPECT_EQ(Showing(), Range(0, 4));
  EXPECT_EQ(TopOfDataFolder(), std::set<std::string>{"KitDefault"}) << "icons are not kept in kit folders";

  // The download makes the kit's folder.
  server.Replace(Id(1) + ".zip", Files::ReadText(BuiltServerTree() + "/midis/kits/pads/KitBatuCadas.zip").value());
  // Until here the data folder held no folder for any server kit, so K1 can come only from this
  // download.
  Download(*Row(Id(1)));
  EXPECT_EQ(Row(Id(1))->GetState(), ItemKitURL::State::Used);
  EXPECT_EQ(TopOfDataFolder(), (std::set<std::string>{"KitDefault", "K1"}));
}

TEST(KitIconCache, KeepsTheMostRecentlyUsedIconsWithinItsBudget) {
  auto icon = [] { return std::make_shared<const Image>(Image::Blank(2, 2)); };  // 16 bytes
  // 48 bytes hold exactly three icons of 16, so a fourth has to push one out.
  KitIconCache cache(48);
  for (const char* address : {"a", "b", "c"}) cache.Put(address, icon());
  // Find renews an entry as well as returning it. From oldest to newest the order turns from a, b,
  // c into b, c, a, and storing d then drops b.
  ASSERT_NE(cache.Find("a"), nullptr);  // now the most recent
  cache.Put("d", icon());
  EXPECT_EQ(cache.Count(), 3u);
  EXPECT_EQ(cache.Bytes(), 48u);
  EXPECT_EQ(cache.Find("b"), nullptr) << "the least recently used goes first";
  for (const char* address : {"a", "c", "d"}) EXPECT_NE(cache.Find(address), nullptr) << address;
  // 8 by 8 pixels at 4 bytes are 256 bytes, more than the budget of 48. The icon must be turned
  // away without pushing out the three already there.
  cache.Put("big", std::make_shared<const Image>(Image::Blank(8, 8)));
  EXPECT_EQ(cache.Find("big"), nullptr) << "an icon past the whole budget is not kept";
  EXPECT_EQ(cache.Count(), 3u);
}

}  // namespace
}  // namespace dp
