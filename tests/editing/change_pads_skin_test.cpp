/*
 * Checks that a PNG picked for one of the eight pad skins is stored in the kit's folder and then
 * appears in the picker, on the pads of that colour index and, once the picker closes, in the edit
 * panel. StartSkins wires the controller by hand to the fixture's board and panel, so it comes
 * first, and Open with a kit comes before a pick. The tests then read back the files, images and
 * toasts.
 */
#include <string>
#include <vector>

#include "editing_fixture.h"
#include "kits/util_file.h"
#include "services/image/image.h"

namespace dp {
namespace {

class ChangePadsSkinTest : public EditingTest {
 protected:
  void StartSkins() {
    JsonData kit = MakeKit();
    // Colour 4 is set on a pad of each page before editing starts, so a skin picked for index 4
    // has to reach both pages.
    kit.pads_1->At(Pad::b1)->color = 4;
    kit.pads_2->At(Pad::c4)->color = 4;
    StartEditing(kit);
    Node& panelSkins = panel->GetNode().AddChild("IconSkin");
    for (int i = 0; i < 8; ++i) panelSkins.AddChild("Skin").Add<ImageView>();
    panel->iconSkin = &panelSkins;
    Node& node = engine->Screen().AddChild("ChangeSkin");
    Node& images = node.AddChild("PadsImage");
    // The eight views are added in skin order, because Image(i) finds them by position.
    for (int i = 0; i < 8; ++i) images.AddChild("Skin").Add<ImageView>();
    skins = &node.Add<ChangePadsSkinController>();
    skins->boardPads = &board->pads;
    skins->boardEditMode = &board->editMode;
    skins->panelEditKitController = panel;
    skins->padsImage = &images;
  }
  // The size doubles as a marker: a test recognises the picture later by its width, 300 for the
  // picked skin.
  std::string Png(const std::string& name, int size, Color fill) {
    const std::string path = (root / name).string();
    EXPECT_TRUE(UtilFile::SaveTextureAsPNG(Image::Blank(size, size, fill), path));
    return path;
  }
  ItemKit* Kit() { return kits->GetKitInUse(); }
  std::string SkinFile(const char* name) const { return KitFolder() + name; }
  // Inside this class the name hides the Image type, but Image::Blank above still works, since a
  // name before :: is looked up among types and namespaces only.
  Node& Image(std::size_t i) { return skins->GetNode().FindChild("PadsImage")->Child(i); }
  // The answer is set before the click that asks for it. The id counts from 0 and the files from
  // 1, so id 4 ends up in SkinPad_5.png.
  void Pick(const std::string& path, int id) {
    picker->Answer(path);
    skins->OnClickPadsImage(id);
    Step(2);
  }
  ChangePadsSkinController* skins = nullptr;
};

TEST_F(ChangePadsSkinTest, OpensOnlyInEditModeForAKit) {
  StartSkins();
  // The board is still in edit mode here, so the missing kit alone is what refuses this call; the
  // next refusal has a kit but no edit mode.
  skins->Open(nullptr);
  EXPECT_FALSE(skins->isShow);
  board->FinishEdit();
  skins->Open(Kit());
  EXPECT_FALSE(skins->isShow);
  board->OnClickEdit();
  skins->Open(Kit());
  EXPECT_TRUE(skins->isShow);
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(Image(i).Get<ImageView>()->resource, board->skinPadsDefault[i]);
}

TEST_F(ChangePadsSkinTest, APickedPngBecomesTheSkinOfItsIndexAndItsPadsShowIt) {
  StartSkins();
  skins->Open(Kit());
  const std::string source = Png("red.png", 300, Color::FromBytes(250, 10, 10));
  Pick(source, 4);

  // The picked file is kept byte for byte, and a 177 × 177 copy with the suffix xx lies beside it.
  EXPECT_EQ(Files::ReadBytes(SkinFile("SkinPad_5.png")).value(), Files::ReadBytes(source).value());
  auto scaled = LoadImageFile(SkinFile("SkinPad_5xx.png"));
  ASSERT_TRUE(scaled) << scaled.error().message;
  EXPECT_EQ(scaled->width, 177);
  EXPECT_EQ(scaled->height, 177);
  // A width of 300 shows that the views hold the picture as picked, not the 177-pixel copy.
  ASSERT_NE(Image(4).Get<ImageView>()->image, nullptr);
  EXPECT_EQ(Image(4).Get<ImageView>()->image->width, 300);
  for (const char* id : {"pads_1_b1", "pads_2_c4"}) {
    ASSERT_NE(PadOf(id).GetNode().Get<ImageView>()->image, nullptr) << id;
    EXPECT_EQ(PadOf(id).GetNode().Get<ImageView>()->image->width, 300) << id;
  }
  EXPECT_EQ(PadOf("pads_1_a0").GetNode().Get<ImageView>()->image, nullptr);
  EXPECT_EQ(SavedKit().pads_1->At(Pad::b1)->color, 4) << "the document keeps its skin indexes";

  // Closed, the picker leaves the new skin in the kit edit panel too.
  const ImageView* panelSkin = panel->GetNode().FindChild("IconSkin")->Child(4).Get<ImageView>();
  // Still empty before Close, which proves that closing is what refreshes the panel.
  EXPECT_EQ(panelSkin->image, nullptr);
  skins->Close();
  EXPECT_FALSE(skins->isShow);
  ASSERT_NE(panelSkin->image, nullptr);
  EXPECT_EQ(panelSkin->image->width, 300);
}

TEST_F(ChangePadsSkinTest, AFileThatIsNotReallyALowerCasePngChangesNothing) {
  StartSkins();
  skins->Open(Kit());
  // A good skin goes in first, so that a refused file has something it could overwrite.
  const std::string kept = Png("kept.png", 64, Color::FromBytes(0, 200, 0));
  Pick(kept, 2);
  const auto before = Files::ReadBytes(SkinFile("SkinPad_3.png")).value();
  const std::string text = (root / "notes.png").string();
  ASSERT_TRUE(Files::WriteText(text, "not an image at all"));
  const std::string truncated = (root / "cut.png").string();
  auto bytes = Files::ReadBytes(Png("whole.png", 64, Color::FromBytes(0, 0, 200))).value();
  // Half of a real PNG still begins like one, so its first bytes are not enough to tell it apart.
  bytes.resize(bytes.size() / 2);
  ASSERT_TRUE(Files::WriteBytes(truncated, bytes));
  // A complete, readable picture: only the capitals in its name get it refused.
  const std::string capitals = Png("SHOUT.PNG", 64, Color::FromBytes(9, 9, 9));
  // Drops earlier calls, so the four toasts below belong to the four refused files.
  bridge->Clear();
  for (const std::string& path : {text, truncated, capitals, (root / "gone.png").string()}) {
    Pick(path, 2);
    EXPECT_EQ(Files::ReadBytes(SkinFile("SkinPad_3.png")).value(), before) << path;
  }
  EXPECT_EQ(Toasts(), std::vector<std::string>(4, "File not support"));
  EXPECT_EQ(Image(2).Get<ImageView>()->image->width, 64);
}

TEST_F(ChangePadsSkinTest, RestoringDeletesTheKitsSkinsKeepsTheScaledCopiesAndRefreshesEveryPad) {
  StartSkins();
  skins->Open(Kit());
  Pick(Png("a.png", 40, Color::FromBytes(1, 2, 3)), 4);
  Pick(Png("b.png", 40, Color::FromBytes(3, 2, 1)), 2);
  skins->OnClickDefault();
  for (int i = 1; i <= 8; ++i) EXPECT_FALSE(Files::Exists(SkinFile(("SkinPad_" + std::to_string(i) + ".png").c_str())));
  // The scaled copies stay behind although the skins they were made from are gone.
  EXPECT_TRUE(Files::Exists(SkinFile("SkinPad_5xx.png")));
  EXPECT_TRUE(Files::Exists(SkinFile("SkinPad_3xx.png")));
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(Image(i).Get<ImageView>()->image, nullptr) << i;
  // With no image of its own, each pad falls back to the built-in skin of its own colour index,
  // whatever was picked before.
  for (const auto& [id, pad] : board->drumList) {
    EXPECT_EQ(pad->GetNode().Get<ImageView>()->image, nullptr) << id;
    EXPECT_EQ(pad->GetNode().Get<ImageView>()->resource, board->skinPadsDefault[pad->idColor]) << id;
  }
}

}  // namespace
}  // namespace dp
