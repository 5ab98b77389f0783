/*
 * Drives the kit catalogue through the calls its screen makes (new kit, use, delete, restart) and
 * compares the results in four places: the rows of the user list, the settings store, the kit
 * folders under the data directory, and the documents gathered in generated whenever the board is
 * rebuilt. Making a kit takes several frames, so tests step the engine before they look. A restart
 * then shows what was really stored, since the lists have to come back from the settings and the
 * folders.
 */
#include "kits/kit_controller.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include "board/json_data_ext.h"
#include "catalogue_fixture.h"
#include "kits/list_kit_user.h"
#include "services/image/image.h"
#include "services/log/log.h"
#include "services/ui/rect_transform.h"
#include "services/ui/text_input.h"

namespace dp {
namespace {

class KitControllerTest : public CatalogueTest {
 protected:
  KitControllerTest() { EXPECT_TRUE(ApiAds::Init()); }

  // Each call adds another popup and points inputKitName at its field, because OnClickNewKit gets
  // the popup but the name is typed into that field. The tests start the catalogue first, so that
  // kits is there to be linked.
  Node& NamePopup(const std::string& typed) {
    Node& popup = engine->Screen().AddChild("PopupNewKit");
    auto& field = popup.AddChild("InputField").Add<TextInput>();
    field.SetText(typed);
    kits->inputKitName = &field;
    return popup;
  }
  // Confirms the new-kit popup and waits until the kit's folder is filled.
  void NewKit(const std::string& name) {
    // Counted before the click, so the wait ends on this kit's rebuild and not on one left from an
    // earlier kit of the same test.
    std::size_t before = generated.size();
    kits->OnClickNewKit(NamePopup(name));
    // A failed ASSERT leaves only this helper; the calling test goes on and fails at its own
    // checks.
    ASSERT_TRUE(StepUntil([&] { return generated.size() > before; }));
  }
  std::string StoredList() { return store->GetText("ListKitUser"); }
  // Gives the exact stored text of one kit, key order included, for a kit made by the user: its
  // folder has the same name as its id. The name is put in unescaped, so callers pass plain ones.
  static std::string Record(const std::string& id, const std::string& name) {
    return "{\"id\":\"" + id + "\",\"name\":\"" + name + "\",\"author\":\"User\",\"path\":\"" + id +
           "\",\"youtube\":\"\",\"facebook\":\"\"}";
  }
};

TEST_F(KitControllerTest, FirstRunHoldsOnlyTheActiveDefaultKit) {
  StartCatalogue();
  EXPECT_EQ(UserIds(), std::vector<std::string>{"DefaultKit"});
  ItemKit* active = kits->GetKitInUse();
  ASSERT_NE(active, nullptr);
  // The default kit's id and its folder name differ: DefaultKit lives in KitDefault.
  EXPECT_EQ(active->ToKitUser(), (KitUser{"DefaultKit", "Belvaro", "Admin", "KitDefault", "", ""}));
  EXPECT_FALSE(IsInteractable(active->GetNode(), "Use"));
  EXPECT_FALSE(IsInteractable(active->GetNode(), "Delete"));
  EXPECT_EQ(kits->GetJsonDataDrumKitActive(), MakeKit("DefaultKit"));
  // The default kit is not part of the stored list, so with nothing else to store no key is
  // written.
  kits->SaveListKitUser();
  EXPECT_FALSE(store->Has("ListKitUser"));
}

TEST_F(KitControllerTest, NewKitIsASilentCopyOfTheTemplateWithNumberedLabels) {
  // Set before the start so that the catalogue begins with it: the next number is 4 + 1, hence
  // UserKit_5.
  store->SetInt("CountUserKit", 4);
  StartCatalogue();
  NewKit("My Kit ");

  const std::string folder = dataDir + "/UserKit_5/";
  auto document = JsonData::Parse(ReadData("UserKit_5/kit.txt"));
  ASSERT_TRUE(document);
  EXPECT_EQ(document->id, "UserKit_5");
  EXPECT_EQ(document->name, "My Kit ") << "the name is taken as typed";
  EXPECT_EQ(document->author, "User");
  for (int i = 0; i < kPadCount; ++i) {
    std::string pad(PadName(kAllPads[i]));
    // Labels count from 1 within each group, so the pad at index 0 reads PADS1_1 in the first
    // group and PADS2_1 in the second.
    EXPECT_EQ(JsonDataExt::GetPad(*document, pad, "pads_1")->text, "PADS1_" + std::to_string(i + 1));
    EXPECT_EQ(JsonDataExt::GetPad(*document, pad, "pads_2")->text, "PADS2_" + std::to_string(i + 1));
    EXPECT_EQ(JsonDataExt::GetPad(*document, pad, "pads_1")->vol, 80) << "other settings stay the template's";
    EXPECT_EQ(ReadData("UserKit_5/pads_1_" + pad + ".wav"), "RIFF-silent");
    EXPECT_EQ(ReadData("UserKit_5/pads_2_" + pad + ".wav"), "RIFF-silent");
  }
  EXPECT_EQ(kits->KitActiveID, "UserKit_5");
  ASSERT_EQ(generated.size(), 1u);
  // The board gets the very document that was written to disk, and it is built just once.
  EXPECT_EQ(generated[0], document);
  EXPECT_EQ(kits->GetClipDrumKitActive("pads_2_c4"), folder + "pads_2_c4.wav");
  EXPECT_FALSE(engine->Screen().FindChild("PopupNewKit")->IsActiveSelf());
  ItemKit& kit = User("UserKit_5");
  EXPECT_EQ(kit.autor, "User");
  EXPECT_EQ(kit.GetNode().FindChild("Author")->Get<TextLabel>()->text, "Author: User");
}

// The catalogue fills a row and hears its buttons through the row's links: a
// screen that names its nodes otherwise loses nothing.
TEST_F(KitControllerTest, RowsAndTheNamePopupWorkThroughTheirLinksWhateverTheirNodesAreCalled) {
  // The row factory is replaced before the catalogue starts, because the rows are made from it.
  // Every direct child becomes "Part 0", "Part 1" and so on, so a lookup by the usual child names
  // would find nothing.
  userRow = [] {
    auto row = UserRow();
    for (std::size_t i = 0; i < row->ChildCount(); ++i) row->Child(i).SetName("Part " + std::to_string(i));
    return row;
  };
  StartCatalogue();
  Node& popup = engine->Screen().AddChild("Popup");
  auto& field = popup.AddChild("Name box").Add<TextInput>();
  field.SetText("Mine");
  kits->inputKitName = &field;
  kits->OnClickNewKit(popup);
  ASSERT_TRUE(StepUntil([&] { return !generated.empty(); }));

  const ListRow& mine = *User("UserKit_1").GetNode().Get<ListRow>();
  EXPECT_EQ(mine.title->text, "Mine");
  EXPECT_EQ(mine.subtitle->text, "Author: User");
  EXPECT_FALSE(mine.btnUse->IsInteractable()) << "the new kit is in use";
  EXPECT_FALSE(mine.btnDelete->IsInteractable());
  EXPECT_FALSE(mine.btnYoutube->GetNode().IsActiveSelf()) << "no video page";

  const ListRow& standard = *User("DefaultKit").GetNode().Get<ListRow>();
  ASSERT_TRUE(standard.btnUse->IsInteractable());
  standard.btnUse->Click();
  EXPECT_EQ(kits->KitActiveID, "DefaultKit");
  // Using another kit frees this one for deletion; a kit in use keeps its button off.
  EXPECT_TRUE(mine.btnDelete->IsInteractable());
  // The reference mine belongs to the row of the kit being deleted, so nothing reads it after this
  // click.
  mine.btnDelete->Click();
  EXPECT_EQ(UserIds(), std::vector<std::string>{"DefaultKit"});
}

TEST_F(KitControllerTest, StoredKeysAndOrderFollowNewUseDeleteAndRestart) {
  StartCatalogue();
  NewKit("A");
  NewKit("B");
  NewKit("C");
  EXPECT_EQ(UserIds(), (std::vector<std::string>{"DefaultKit", "UserKit_1", "UserKit_2", "UserKit_3"}));
  kits->OnClickUse("UserKit_1");
  // Set by hand so that the deletion has an unlock key to remove.
  store->SetInt("UnLock_UserKit_2", 1);

  kits->OnClickDeleteKit("UserKit_2");
  Step();
  EXPECT_FALSE(DataExists("UserKit_2"));
  EXPECT_FALSE(store->Has("UnLock_UserKit_2"));
  // Kit 2 is gone and the others keep their order; the default kit is in the rows but not in the
  // stored text.
  EXPECT_EQ(StoredList(), "{\"kits\":[" + Record("UserKit_1", "A") + "," + Record("UserKit_3", "C") + "]}");

  NewKit("D");
  EXPECT_EQ(UserIds(), (std::vector<std::string>{"DefaultKit", "UserKit_1", "UserKit_4", "UserKit_3"}))
      << "the new kit takes the deleted one's place";
  EXPECT_EQ(store->GetInt("CountUserKit"), 4) << "numbers are never reused";

  Restart();
  EXPECT_EQ(UserIds(), (std::vector<std::string>{"DefaultKit", "UserKit_1", "UserKit_4", "UserKit_3"}));
  EXPECT_EQ(kits->KitActiveID, "UserKit_4");
  EXPECT_EQ(kits->CountUserKit, 4);
  EXPECT_FALSE(IsInteractable(User("UserKit_4").GetNode(), "Delete")) << "the active kit cannot be deleted";
  EXPECT_TRUE(IsInteractable(User("UserKit_1").GetNode(), "Delete"));
  EXPECT_FALSE(IsInteractable(User("DefaultKit").GetNode(), "Delete"));

  // Both calls must change nothing: UserKit_4 is in use and the default kit can never be deleted.
  // The count of four rows proves it.
  kits->OnClickDeleteKit("UserKit_4");
  kits->OnClickDeleteKit("DefaultKit");
  EXPECT_EQ(UserIds().size(), 4u);
  for (const char* id : {"UserKit_1", "UserKit_3"}) kits->OnClickDeleteKit(id);
  // UserKit_4 can be deleted only once another kit is in use, so the switch comes before the
  // second attempt.
  kits->OnClickUse("DefaultKit");
  kits->OnClickDeleteKit("UserKit_4");
  EXPECT_FALSE(store->Has("ListKitUser")) << "only the default kit left: the key goes";
  Restart();
  EXPECT_EQ(UserIds(), std::vector<std::string>{"DefaultKit"});
}

TEST_F(KitControllerTest, NewKitEdgeCases) {
  StartCatalogue();
  LogCapture log;
  // An empty name and one of spaces only are both refused with one toast, and neither uses up a
  // number.
  for (const char* blank : {"", "   "}) {
    bridge->Clear();
    kits->OnClickNewKit(NamePopup(blank));
    EXPECT_EQ(bridge->CallsOf("ShowToast").size(), 1u);
    EXPECT_EQ(kits->CountUserKit, 0);
    EXPECT_EQ(UserIds().size(), 1u);
  }

  // The template now has only its first pad group, so the copy gets sounds for that group and none
  // for the second.
  WriteContent("kit.txt", MakeKit("Template", true, false).ToJson());
  NewKit("Only group 1");
  EXPECT_TRUE(DataExists("UserKit_1/pads_1_c4.wav"));
  EXPECT_FALSE(DataExists("UserKit_1/pads_2_a0.wav"));

  struct Broken {
    const char* what;
    const char* file;
    const char* logged;
  };
  for (const Broken& broken :
       {Broken{"template", "kit.txt", "Template kit"}, Broken{"silent", "silent.wav", "File Not found."}}) {
    SCOPED_TRACE(broken.what);
    // Moved aside and not deleted, because the same file is put back at the end of the round for
    // the next one.
    std::filesystem::rename(std::filesystem::path(contentDir) / broken.file, root / "aside");
    bridge->Clear();
    kits->OnClickNewKit(NamePopup("X"));
    // Read after the click, since a kit that fails has taken its number by then. UserKit_1 exists
    // already, so the first broken round looks for UserKit_2.
    std::string id = "UserKit_" + std::to_string(kits->CountUserKit);
    Step(5);
    EXPECT_TRUE(log.Has(LogLevel::Error, broken.logged));
    EXPECT_FALSE(kits->listKitUser.Contains(id)) << "no row for a kit that is not on disk";
    EXPECT_FALSE(DataExists(id));
    EXPECT_EQ(kits->KitActiveID, "UserKit_1");
    EXPECT_EQ(Toasts(), std::vector<std::string>{"The new kit cannot be made"});
    std::filesystem::rename(root / "aside", std::filesystem::path(contentDir) / broken.file);
  }
  Restart();
  EXPECT_EQ(UserIds(), (std::vector<std::string>{"DefaultKit", "UserKit_1"}));
}

// A sound that cannot be written (a full disk): the kit is not made active
// with no sounds; its row and folder go and the user is told.
TEST_F(KitControllerTest, ANewKitThatCannotBeWrittenWholeIsNeitherListedNorActive) {
  StartCatalogue();
  bridge->Clear();
  kits->OnClickNewKit(NamePopup("Full disk"));
  // The folder is made at once; the sounds are written once the template
  // has come, on a disk that takes no more (a file size limit stands in).
  ASSERT_TRUE(DataExists("UserKit_1"));
  rlimit kept{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &kept), 0);
  // Writing past the file size limit raises SIGXFSZ, which ends the process by default. Ignored,
  // it lets the write fail with an error, as a full disk would.
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit full = kept;
  // Four bytes are fewer than the eleven of "RIFF-silent", so no pad sound fits. Only the soft
  // limit is lowered, which lets the process raise it again afterwards.
  full.rlim_cur = 4;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &full), 0);
  LogCapture log;
  Step(5);
  ::setrlimit(RLIMIT_FSIZE, &kept);
  // Restored after the limit: in the other order a long write in between could end the test
  // process.
  std::signal(SIGXFSZ, previous);
  EXPECT_TRUE(log.Has(LogLevel::Error, "New kit UserKit_1 cannot be made"));
  EXPECT_EQ(UserIds(), std::vector<std::string>{"DefaultKit"});
  EXPECT_EQ(kits->KitActiveID, "DefaultKit");
  EXPECT_TRUE(generated.empty()) << "the board is not rebuilt";
  EXPECT_FALSE(DataExists("UserKit_1"));
  EXPECT_FALSE(store->Has("ListKitUser"));
  EXPECT_EQ(Toasts(), std::vector<std::string>{"The new kit cannot be made"});
  // Folders being worked on carry a leading dot, so one left behind would show up here.
  for (const auto& entry : std::filesystem::directory_iterator(dataDir)) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path() << ": nothing half made";
  }
}

// The settings file is found damaged and set aside: the kits on disk are the
// user's all the same, and a new kit never takes a folder that is there.
TEST_F(KitControllerTest, ASettingsResetListsTheKitsOnDiskAgainAndANewKitNeverOverwritesOne) {
  StartCatalogue();
  NewKit("Mine");
  NewKit("Second");
  // Marks the kit with a sound no template has; if a new kit were written over it, the check near
  // the end would see "RIFF-silent".
  WriteData("UserKit_1/pads_1_a0.wav", "RIFF-my-own-sound");
  JsonData imported = MakeKit("FromDevice3");
  imported.name = "Imported";
  imported.author = "Friend";
  WriteData("FromDevice3/kit.txt", imported.ToJson());
  // This folder and the four after it must not come back as kits: no document, an unreadable one,
  // one without pads, and two whose documents are built like those of real kits, so that only the
  // folder name can rule them out.
  WriteData("NoDocument/pads_1_a0.wav", "RIFF");
  WriteData("Broken/kit.txt", "{broken");
  WriteData("NoPads/kit.txt", MakeKit("NoPads", false, false).ToJson());
  WriteData(".deleting-1-0/kit.txt", MakeKit("Gone").ToJson());
  WriteData("KitFromDevice/kit.txt", MakeKit("Scratch").ToJson());

  // The current-store pointer is cleared before the store is destroyed, so nothing is left
  // pointing at it. The store has to be closed before its file is overwritten.
  Prefs::SetCurrent(nullptr);
  store.reset();
  // A run of 4096 letters has no SQLite header, so the file cannot be opened as a database.
  ASSERT_TRUE(Files::WriteText((root / "settings.sqlite3").string(), std::string(4096, 'x')));
  Restart();
  // With the stored order lost, the default kit comes first and the folders follow by name.
  EXPECT_EQ(UserIds(), (std::vector<std::string>{"DefaultKit", "FromDevice3", "UserKit_1", "UserKit_2"}));
  EXPECT_EQ(User("UserKit_1").nameKit, "Mine");
  EXPECT_EQ(User("FromDevice3").ToKitUser(), (KitUser{"FromDevice3", "Imported", "Friend", "FromDevice3", "", ""}));
  EXPECT_EQ(kits->KitActiveID, "DefaultKit");
  EXPECT_TRUE(IsInteractable(User("UserKit_1").GetNode(), "Use"));
  auto stored = ListKitUser::Parse(StoredList());
  ASSERT_TRUE(stored);
  // Three and not four, because the default kit is not stored.
  EXPECT_EQ(stored->kits.size(), 3u) << "the list is stored again";

  NewKit("New");
  // The counter was lost with the settings and starts over, but UserKit_1 and UserKit_2 are taken
  // on disk, so 3 is the first free number.
  EXPECT_EQ(kits->KitActiveID, "UserKit_3") << "the counter steps over the folders on disk";
  EXPECT_EQ(store->GetInt("CountUserKit"), 3);
  EXPECT_EQ(ReadData("UserKit_1/pads_1_a0.wav"), "RIFF-my-own-sound");
  EXPECT_EQ(JsonData::Parse(ReadData("UserKit_1/kit.txt"))->name, "Mine");
  Restart();
  EXPECT_EQ(UserIds(), (std::vector<std::string>{"DefaultKit", "FromDevice3", "UserKit_1", "UserKit_2", "UserKit_3"}));
}

TEST_F(KitControllerTest, ActiveKitWhoseFolderIsGonePlaysTheDefaultKit) {
  StartCatalogue();
  NewKit("Gone soon");
  kits->OnFinishEdit();
  std::filesystem::remove_all(std::filesystem::path(dataDir) / "UserKit_1");

  Restart();
  EXPECT_EQ(UserIds(), std::vector<std::string>{"DefaultKit"});
  EXPECT_EQ(kits->GetKitInUse()->id, "DefaultKit");
  EXPECT_EQ(kits->GetJsonDataDrumKitActive(), MakeKit("DefaultKit"));
  EXPECT_EQ(kits->GetClipDrumKitActive("pads_1_a0"), dataDir + "/KitDefault/pads_1_a0.wav");
  EXPECT_EQ(kits->GetClipDrumKitActive("pads_1_a1"), std::nullopt) << "no other kit is tried";
  // The stored choice still names the missing kit, as the ActiveKit check below shows. The default
  // kit only stands in for it, so its Use button stays on.
  EXPECT_TRUE(IsInteractable(User("DefaultKit").GetNode(), "Use"));
  EXPECT_EQ(store->GetText("ActiveKit"), "UserKit_1");

  kits->OnClickUse("DefaultKit");
  // Choosing the default kit is a real change here, since the stored choice was UserKit_1; the
  // second click changes nothing.
  EXPECT_EQ(generated.size(), 1u);
  kits->OnClickUse("DefaultKit");
  EXPECT_EQ(generated.size(), 1u) << "using the active kit again does not rebuild the board";
}

TEST_F(KitControllerTest, ActiveKitWithoutPadGroupsPlaysTheDefaultDocument) {
  StartCatalogue();
  NewKit("Empty");
  // This text parses, but it has no pad groups. The kit stays the one in use and only its document
  // is replaced by the default kit's.
  WriteData("UserKit_1/kit.txt", "{\"id\":\"UserKit_1\",\"name\":\"Empty\"}");
  EXPECT_EQ(kits->GetKitInUse()->id, "UserKit_1");
  EXPECT_EQ(kits->GetJsonDataDrumKitActive(), MakeKit("DefaultKit"));
  // No restart is needed: the document is read from disk at the next request.
  WriteData("UserKit_1/kit.txt", "{broken");
  LogCapture log;
  // Cleared so that the toast counted below can come only from the unreadable document.
  bridge->Clear();
  EXPECT_EQ(kits->GetJsonDataDrumKitActive(), MakeKit("DefaultKit"));
  EXPECT_TRUE(log.Has(LogLevel::Error, "UserKit_1/kit.txt"));
  // The user plays the default kit and is told why.
  ASSERT_EQ(bridge->CallsOf("ShowToast").size(), 1u);
  EXPECT_EQ(bridge->CallsOf("ShowToast")[0].args, (BridgeArgs{std::string("The kit cannot be read: Empty")}));
}

TEST_F(KitControllerTest, StoredListsThatDoNotParseAreTakenAsAbsent) {
  // One text with broken syntax, then four valid ones of the wrong shape: a bare array, kits that
  // is not a list, kits missing, and a plain string.
  for (const char* stored : {"{broken", "[]", "{\"kits\":5}", "{}", "\"kits\""}) {
    SCOPED_TRACE(stored);
    store->SetText("ListKitUser", stored);
    store->SetText("ListKitURLContent", stored);
    // The texts must be on disk before the restart, which reads the settings anew.
    ASSERT_TRUE(store->Flush());
    LogCapture log;
    Restart();
    EXPECT_TRUE(kits->isInit);
    EXPECT_EQ(UserIds(), std::vector<std::string>{"DefaultKit"});
    EXPECT_EQ(kits->listKitURL.Count(), 0u);
    EXPECT_TRUE(log.Has(LogLevel::Warning, "ListKitUser cannot be read"));
    EXPECT_TRUE(log.Has(LogLevel::Warning, "ListKitURLContent cannot be read"));
  }
}

TEST_F(KitControllerTest, RowsAreLaidOutDownTheLists) {
  // Only Kit1 and Kit2 get folders, so k3, whose path leads nowhere, drops out of the user list.
  for (int n = 1; n <= 2; ++n) WriteData("Kit" + std::to_string(n) + "/kit.txt", MakeKit("k").ToJson());
  store->SetText("ListKitUser",
                 "{\"kits\":[{\"id\":\"k1\",\"path\":\"Kit1\"},{\"id\":\"k2\",\"path\":\"Kit2\"},"
                 "{\"id\":\"k3\",\"path\":\"NoFolder\"}]}");
  store->SetText("ListKitURLContent",
                 "{\"kits\":[{\"id\":\"k1\",\"path\":\"Kit1\",\"url\":\"k1.zip\"},{\"id\":\"s2\",\"path\":\"S2\"}]}");
  StartCatalogue();
  ASSERT_EQ(UserIds(), (std::vector<std::string>{"DefaultKit", "k1", "k2"}));
  std::vector<float> ys;
  for (const auto& id : UserIds()) ys.push_back(RectTransform::Of(User(id).GetNode()).localPosition.y);
  // Rows are 233 apart: -118, then -118 - 233 = -351, then -351 - 233 = -584.
  EXPECT_EQ(ys, (std::vector<float>{-118, -351, -584}));
  EXPECT_EQ(RectTransform::Of(*kits->contentKitUser.Get()).size.y, 1405);
  // The third place down, which fits two server rows with the info node below them.
  EXPECT_EQ(RectTransform::Of(*info).localPosition.y, -584);
  EXPECT_TRUE(info->IsActiveSelf());
  EXPECT_EQ(RectTransform::Of(*kits->contentKitURL.Get()).size.y, 1405);
  // The id k1 is in both lists, so its server row shows as used; s2 is on the server only and is
  // offered for download.
  ItemKitURL& downloaded = **kits->listKitURL.Find("k1");
  EXPECT_TRUE(downloaded.GetNode().FindChild("Used")->IsActiveSelf());
  EXPECT_FALSE(downloaded.GetNode().FindChild("Download")->IsActiveSelf());
  EXPECT_TRUE((*kits->listKitURL.Find("s2"))->GetNode().FindChild("Download")->IsActiveSelf());
  EXPECT_FALSE(DataExists("S2")) << "a listed server kit has no folder before its download";
}

TEST_F(KitControllerTest, KitEntryReadsItsFolder) {
  StartCatalogue();
  ItemKit& kit = User("DefaultKit");
  EXPECT_EQ(kit.getFullPath(), dataDir + "/KitDefault/");
  EXPECT_EQ(kit.GetAudioClipPath("pads_2_c4"), dataDir + "/KitDefault/pads_2_c4.wav");

  Image red = Image::Blank(2, 2, {1, 0, 0, 1});
  auto png = EncodePng(red);
  ASSERT_TRUE(png);
  ASSERT_TRUE(Files::WriteBytes(dataDir + "/KitDefault/SkinPad_8.png", *png));
  // File names count pads from 1 and the call counts from 0, so SkinPad_8.png answers to 7 and its
  // neighbours 6 and 8 find nothing.
  EXPECT_EQ(kit.GetTextureSkin(6), nullptr);
  ASSERT_NE(kit.GetTextureSkin(7), nullptr);
  EXPECT_EQ(kit.GetTextureSkin(7)->rgba, red.rgba);
  EXPECT_EQ(kit.GetTextureSkin(8), nullptr);

  auto iconDef = std::make_shared<const Image>(Image::Blank(1, 1));
  ImageView view;
  // The default icon is compared as a pointer: the view must share this very image, not hold a
  // blank one of its own.
  kit.SetIconToRaw(view, iconDef);
  EXPECT_EQ(view.image, iconDef) << "no icon.png";
  WriteData("KitDefault/icon.png", "not a png");
  kit.SetIconToRaw(view, iconDef);
  EXPECT_EQ(view.image, iconDef) << "an unreadable icon.png";
  ASSERT_TRUE(Files::WriteBytes(dataDir + "/KitDefault/icon.png", *png));
  kit.SetIconToRaw(view, iconDef);
  ASSERT_NE(view.image, nullptr);
  EXPECT_EQ(view.image->rgba, red.rgba);

  kit.Youtube("https://video.example/kit");
  EXPECT_TRUE(kit.GetNode().FindChild("Youtube")->IsActiveSelf());
  kit.Youtube("");
  EXPECT_FALSE(kit.GetNode().FindChild("Youtube")->IsActiveSelf());
  EXPECT_EQ(ItemKit::RemoveInvalidChars("a/b:c*d?.zip"), "abcd.zip");

  JsonData changed = MakeKit("DefaultKit");
  changed.name = "Renamed";
  kit.SaveKitJson(changed);
  EXPECT_EQ(kit.GetDataKitJson(), changed);
  // Saving without a document must leave the file on disk as it was.
  kit.SaveKitJson(std::nullopt);
  EXPECT_EQ(kit.GetDataKitJson(), changed);
}

}  // namespace
}  // namespace dp
