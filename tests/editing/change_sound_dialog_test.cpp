/*
 * Runs the sound dialog against real folders, a real settings store and an HTTP server on
 * loopback: it lists packs and kits, unlocks a pack through a reward video, downloads and unpacks
 * its archive, and puts a sound on the edited pad. StartPicker builds the node tree that the
 * controller works on. Sound files and stored unlock flags are put in place before Open, which
 * fills the lists. The bridge supplies the platform's answers and records its calls, and a
 * download is finished by stepping the engine until isBusy drops.
 */
#include <httplib.h>

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "editing/item_sound_pack.h"
#include "editing_fixture.h"
#include "platform/ads_platform_controller.h"
#include "platform/list_row.h"
#include "services/log/log.h"
#include "services/ui/scroll_list.h"
#include "services/ui/toggle.h"
#include "services/zip/zip_archive.h"

namespace dp {
namespace {

// A content server on loopback serving a folder as both mirror roots, /a/
// and /b/; every request is counted.
class LoopbackServer {
 public:
  explicit LoopbackServer(std::string folder) : folder_(std::move(folder)) {
    // The first group is the mirror, the second the file: /b/midis/sound_pack/rebana.zip is looked
    // up as rebana.zip in the one folder, whichever mirror was asked.
    server_.Get(R"(/(a|b)/midis/sound_pack/(.*))",
                [this](const httplib::Request& request, httplib::Response& response) {
                  {
                    // The inner block ends the lock before the file is read, so Paths does not
                    // wait for the disk.
                    std::lock_guard lock(mutex_);
                    // Noted before the file is looked up, so a request that ends in 404 counts
                    // too.
                    paths_.push_back(request.matches[2]);
                  }
                  auto bytes = Files::ReadBytes(folder_ + "/" + std::string(request.matches[2]));
                  if (!bytes) {
                    response.status = 404;
                    return;
                  }
                  response.set_content(std::string(bytes->begin(), bytes->end()), "application/zip");
                });
    // The port is bound here and not on the thread, so Mirrors can name it as soon as the
    // constructor returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~LoopbackServer() { Stop(); }
  // May be called twice: a test stops the server midway and the destructor stops it again, when
  // the joined thread makes this a no-op. Without the join, destroying a running std::thread would
  // end the program.
  void Stop() {
    if (!thread_.joinable()) return;
    server_.stop();
    thread_.join();
  }
  // Both addresses lead to this one server, so Stop takes down the two mirrors together.
  std::vector<std::string> Mirrors() const {
    const std::string base = "http://127.0.0.1:" + std::to_string(port_) + "/";
    return {base + "a/midis/sound_pack/", base + "b/midis/sound_pack/"};
  }
  std::vector<std::string> Paths() {
    std::lock_guard lock(mutex_);
    return paths_;
  }

 private:
  std::string folder_;
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  // Guards paths_, which the server's threads fill while the test's thread reads it.
  std::mutex mutex_;
  std::vector<std::string> paths_;
};

// Builds one list row with the named children and points the ListRow fields at them; a field whose
// child is not named keeps its initial value.
std::unique_ptr<Node> Item(std::vector<const char*> children) {
  auto item = std::make_unique<Node>("Item");
  item->Add<RectTransform>();
  item->Add<ImageView>();
  item->Add<Button>();
  auto& parts = item->Add<ListRow>();
  // Copied into a std::string so that the comparisons below compare text and not pointers.
  for (const std::string name : children) {
    Node& child = item->AddChild(name);
    if (name == "Text") {
      parts.title = &child.Add<TextLabel>();
    } else if (name == "Use" || name == "Play") {
      (name == "Use" ? parts.btnUse : parts.btnPlay) = &child.Add<Button>();
    } else {
      auto& image = child.Add<ImageView>();
      if (name == "Icon") parts.icon = &image;
      // Lock and Loading are kept as nodes, not images, and the tests check whether they are
      // active.
      if (name == "Lock") parts.lock = &child;
      if (name == "Loading") parts.loading = &child;
    }
  }
  return item;
}

class ChangeSoundTest : public EditingTest {
 protected:
  ChangeSoundTest() {
    serverFolder = (root / "server").string();
    std::filesystem::create_directories(serverFolder);
  }

  // Call it once per test, after any stored flag the dialog should find; the tests then call Open
  // themselves.
  void StartPicker() {
    StartEditing();
    Node& node = engine->Screen().AddChild("ChangeSound");
    // Returns the content node, where the rows go; the scrolling view around it is that node's
    // parent, which is how scrollViewPack and scrollViewKit are found below.
    auto list = [&node](const char* name) -> Node& {
      Node& view = node.AddChild(name);
      RectTransform::Of(view).size = {600, 800};
      Node& inner = view.AddChild("Content");
      view.Add<ScrollList>().SetContent(inner);
      return inner;
    };
    sounds = &list("Sounds");
    packs = &list("Packs");
    kitsList = &list("Kits");
    sound = &node.Add<ChangeSoundDialogController>();
    sound->boardEditMode = &board->editMode;
    sound->kitController = kits;
    sound->logicDrumAudio = audio;
    sound->padSoundReplacer = replacer;
    sound->content = sounds;
    sound->contentPack = packs;
    sound->contentKit = kitsList;
    sound->scrollViewPack = packs->Parent();
    sound->scrollViewKit = kitsList->Parent();
    sound->togglePack = &node.AddChild("TogglePack").Add<Toggle>();
    sound->toggleKit = &node.AddChild("ToggleKit").Add<Toggle>();
    // Each template is a function that makes a new Item, so no two rows share nodes.
    sound->objItemmp3 = NodeTemplate([] { return Item({"Text", "Use", "Play"}); });
    sound->objSoundPack = NodeTemplate([] { return Item({"Lock", "Loading", "Icon", "Text"}); });
    sound->objSoundKit = NodeTemplate([] { return Item({"Text"}); });
    sound->serverUrl = server.Mirrors();
    // Replaces chance with 0, 1, 0, 1 and so on, and insists on being asked for one of 2, as many
    // as Mirrors returns.
    sound->random = [this](int count) {
      EXPECT_EQ(count, 2);
      return draws++ % count;
    };
  }

  // A pack archive of the given files on the server.
  void ServeArchive(const std::string& archive, const std::map<std::string, std::string>& files) {
    const std::string scratch = (root / "pack").string();
    // Emptied first, or files of an earlier archive would be packed again.
    std::filesystem::remove_all(scratch);
    for (const auto& [name, text] : files) {
      // A name may contain folders, which have to exist before the file is written.
      std::filesystem::create_directories(std::filesystem::path(scratch + "/" + name).parent_path());
      ASSERT_TRUE(Files::WriteText(scratch + "/" + name, text));
    }
    ASSERT_TRUE(ZipArchive::PackFolder(scratch, serverFolder + "/" + archive));
  }

  std::vector<std::string> Names(Node* list) const {
    std::vector<std::string> names;
    for (Node* child : list->Children()) names.push_back(child->Name());
    return names;
  }
  // Names gives the keys of the rows (dhet for dhet.wav), Labels the text a player reads (KICK 1
  // for kick_1.wav).
  std::vector<std::string> Labels(Node* list) const {
    std::vector<std::string> labels;
    for (Node* child : list->Children()) labels.push_back(child->FindChild("Text")->Get<TextLabel>()->text);
    return labels;
  }
  // The pack must already be listed: the results of FindChild are used unchecked.
  bool Shows(const std::string& pack, const char* child) const {
    return packs->FindChild(pack)->FindChild(child)->IsActiveSelf();
  }
  // Plays the platform's part when the video closes, "1" for a granted reward and "0" for none.
  // The message is addressed by object name, so the ads controller has to exist first.
  void Reward(bool granted) {
    ASSERT_NE(AdsPlatformController::instance(), nullptr);
    Engine::SendMessage(AdsPlatformController::kObjectName, "Android_OnRewardClosed", granted ? "1" : "0");
    Step();
  }
  // Paths are relative to the folder, and subfolders count as entries, so a stray directory fails
  // a comparison too. A folder that does not exist gives an empty set.
  std::set<std::string> FolderFiles(const std::string& folder) const {
    std::set<std::string> names;
    if (!std::filesystem::exists(folder)) return names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
      names.insert(std::filesystem::relative(entry.path(), folder).string());
    return names;
  }

  std::string serverFolder;
  // Starts before the constructor's body creates the folder, which works because the folder is
  // read only when a request comes in.
  LoopbackServer server{(root / "server").string()};
  int draws = 0;
  ChangeSoundDialogController* sound = nullptr;
  Node* sounds = nullptr;
  Node* packs = nullptr;
  Node* kitsList = nullptr;
};

TEST_F(ChangeSoundTest, AFreshInstallListsTheTablesPacksWithTheDownloadableOnesLocked) {
  std::filesystem::create_directories(dataDir + "/sounds/drum");
  // Two of the four must be left out: readme.txt is no sound, and LOUD.WAV has its ending in
  // capitals.
  for (const char* name : {"kick_1.wav", "snare_2.wav", "readme.txt", "LOUD.WAV"})
    ASSERT_TRUE(Files::WriteText(dataDir + "/sounds/drum/" + name, "RIFF"));
  StartPicker();
  sound->Open();
  ASSERT_EQ(packs->ChildCount(), kSoundPackTable.size());
  for (std::size_t i = 0; i < kSoundPackTable.size(); ++i) {
    const SoundPackRow& row = kSoundPackTable[i];
    Node& item = packs->Child(i);
    EXPECT_EQ(item.Name(), row.id);
    EXPECT_EQ(item.FindChild("Text")->Get<TextLabel>()->text, row.name);
    // A row that names an archive has to be downloaded and so starts locked; one without is open
    // from the start.
    EXPECT_EQ(item.FindChild("Lock")->IsActiveSelf(), !row.archive.empty()) << row.id;
    // Rows lie 172 apart below the first at -84, so the third (i = 2) is at -428.
    EXPECT_FLOAT_EQ(RectTransform::Of(item).localPosition.y, -84.0f - 172.0f * static_cast<float>(i));
  }
  // The folder is not derived from the id: K_Rampak lives in krampak.
  EXPECT_EQ(sound->FindPack("K_Rampak")->path, dataDir + "/sounds/krampak/");
  // 10 + 185 × 28 = 5190; the height counts with 185, not with the 172 between rows.
  EXPECT_FLOAT_EQ(packs->Parent()->Get<ScrollList>()->ContentHeight(), 10.0f + 185.0f * 28);
  EXPECT_TRUE(sound->isSoundPackTab);
  EXPECT_EQ(packs->FindChild("Drum")->Get<ImageView>()->color, sound->colorSelected);
  EXPECT_EQ(Labels(sounds), (std::vector<std::string>{"KICK 1", "SNARE 2"}));
  EXPECT_EQ(sound->listPathClip.at("kick_1"), dataDir + "/sounds/drum/kick_1.wav");
  EXPECT_FALSE(sound->isBusy);
  EXPECT_EQ(bridge->CallsOf("HideBanner").size(), 1u);
}

TEST_F(ChangeSoundTest, ALockedPackIsUnlockedByTheVideoThenDownloadedIntoItsFolder) {
  // The space in the archive's name has to survive the trip through the URL; the recorded path
  // below shows that it does.
  ServeArchive("Kendang Rampak.zip", {{"dhet.wav", "RIFF1"}, {"tak.wav", "RIFF2"}});
  StartPicker();
  sound->Open();
  bridge->SetResult("IsRewardReady", true);
  sound->OnClickItemPack("K_Rampak");
  ASSERT_EQ(bridge->CallsOf("ShowRewardVideo").size(), 1u);
  // No second tap follows: the granted reward both stores the unlock and starts the download.
  Reward(true);
  EXPECT_EQ(store->GetInt("LockSoundPack_K_Rampak"), 1);
  EXPECT_FALSE(Shows("K_Rampak", "Lock"));
  ASSERT_TRUE(StepUntil([&] { return !sound->isBusy; }));

  // Exactly one request: when the first mirror delivers, the other is not asked.
  EXPECT_EQ(server.Paths(), std::vector<std::string>{"Kendang Rampak.zip"});
  EXPECT_EQ(FolderFiles(dataDir + "/sounds/krampak"), (std::set<std::string>{"dhet.wav", "tak.wav"}));
  // The archive is saved under the pack's id beside the sounds folder and must be gone once
  // unpacked.
  EXPECT_FALSE(Files::Exists(dataDir + "/K_Rampak.zip"));
  EXPECT_EQ(store->GetInt("DownloadSoundPack_K_Rampak"), 1);
  EXPECT_FALSE(Shows("K_Rampak", "Loading"));
  EXPECT_EQ(Names(sounds), (std::vector<std::string>{"dhet", "tak"}));
  EXPECT_EQ(Toasts(), std::vector<std::string>{"Downloading data"});

  // Both flags are stored: the next screen lists the pack without a video.
  auto reopened = SettingsStore::Open(store->Path());
  ASSERT_TRUE(reopened);
  EXPECT_EQ((*reopened)->GetInt("LockSoundPack_K_Rampak"), 1);
  EXPECT_EQ((*reopened)->GetInt("DownloadSoundPack_K_Rampak"), 1);
}

TEST_F(ChangeSoundTest, WithoutAVideoOrWithoutTheRewardThePackStaysLocked) {
  StartPicker();
  sound->Open();
  // No answer has been set for IsRewardReady yet, and the tap ends in a toast with no video.
  sound->OnClickItemPack("Rebana");
  EXPECT_EQ(Toasts(), std::vector<std::string>{"Reward ads not ready"});
  bridge->SetResult("IsRewardReady", true);
  sound->OnClickItemPack("Rebana");
  Reward(false);
  EXPECT_EQ(Toasts(), (std::vector<std::string>{"Reward ads not ready", "Reward ads failed"}));
  EXPECT_TRUE(sound->FindPack("Rebana")->locked);
  EXPECT_TRUE(Shows("Rebana", "Lock"));
  // The key must be absent, not merely zero.
  EXPECT_FALSE(store->Has("LockSoundPack_Rebana"));
  EXPECT_TRUE(server.Paths().empty());
}

TEST_F(ChangeSoundTest, AFailedAdsQuestionIsLoggedAndTheTapEndsAsWithoutAVideo) {
  StartPicker();
  sound->Open();
  bridge->SetFailure("IsRewardReady", "RemoteException");
  // Starts after Open, so it holds only what the tap logs.
  LogCapture log;
  sound->OnClickItemPack("Rebana");
  EXPECT_TRUE(log.Has(LogLevel::Warning, "Ads reward: RemoteException"));
  EXPECT_EQ(Toasts(), std::vector<std::string>{"Reward ads not ready"});
  EXPECT_TRUE(bridge->CallsOf("ShowRewardVideo").empty());
  EXPECT_TRUE(sound->FindPack("Rebana")->locked);
}

TEST_F(ChangeSoundTest, WhileDownloadingNothingCanBeSelectedUsedOrClosed) {
  ServeArchive("rebana.zip", {{"tung.wav", "RIFF"}});
  // Stands for a video watched earlier, so the tap goes straight to the download.
  store->SetInt("LockSoundPack_Rebana", 1);
  StartPicker();
  sound->Open();
  sound->OnClickItemPack("Rebana");
  // No Step runs between the tap and the four refused calls, so they all meet the dialog while it
  // is busy.
  ASSERT_TRUE(sound->isBusy);
  bridge->Clear();
  sound->OnClickItemPack("Drum");
  sound->OnClickItemKit(KitController::kDefaultKitId);
  sound->OnClickUse("tung");
  sound->Close();
  EXPECT_EQ(Toasts(), std::vector<std::string>(4, "Please wait"));
  // The refused tap on Drum must not move the highlight either.
  EXPECT_EQ(packs->FindChild("Rebana")->Get<ImageView>()->color, sound->colorSelected);
  EXPECT_EQ(packs->FindChild("Drum")->Get<ImageView>()->color, sound->colorNormal);
  EXPECT_TRUE(sound->isShow);
  ASSERT_TRUE(StepUntil([&] { return !sound->isBusy; }));
  sound->Close();
  EXPECT_FALSE(sound->isShow);
}

// A failed download (dead server, an archive that is not a zip, one the zip
// rules refuse) toasts, leaves the folder as it was and the picker usable.
TEST_F(ChangeSoundTest, AFailedDownloadLeavesThePackFolderAsItWasAndThePickerClosable) {
  const std::string folder = dataDir + "/sounds/kendang";
  std::filesystem::create_directories(folder);
  // The marker file: each failure must leave it as the folder's only entry, with its text
  // unchanged.
  ASSERT_TRUE(Files::WriteText(folder + "/old.wav", "RIFF-old"));
  // Starts with the signature of a zip entry, so it has to be refused for what follows and not for
  // its first bytes.
  ASSERT_TRUE(Files::WriteText(serverFolder + "/kendang.zip", "PK\x03\x04 this is no archive"));
  store->SetInt("LockSoundPack_Kendang", 1);
  StartPicker();
  sound->Open();
  LogCapture log;
  struct Case {
    const char* what;
    std::function<void()> arrange;
  };
  // The order matters: the first case uses the file written above, the second overwrites it, and
  // the stopped server comes last because nothing starts it again.
  const std::vector<Case> cases = {
      {"corrupt archive", [] {}},
      {"entry climbing out",
       [this] {
         // A real archive whose one entry would land beside the pack folder.
         const std::string scratch = (root / "evil").string();
         std::filesystem::create_directories(scratch + "/xx");
         ASSERT_TRUE(Files::WriteText(scratch + "/xx/evil.wav", "RIFF"));
         ASSERT_TRUE(ZipArchive::PackFolder(scratch, serverFolder + "/kendang.zip"));
         auto bytes = Files::ReadBytes(serverFolder + "/kendang.zip");
         std::string text(bytes->begin(), bytes->end());
         // A zip stores the name in the entry's own header and again in the central directory, so
         // every occurrence is changed. "xx" and ".." are equally long, which keeps the archive's
         // offsets valid.
         for (std::size_t at = text.find("xx/evil.wav"); at != std::string::npos; at = text.find("xx/evil.wav"))
           text.replace(at, 2, "..");
         ASSERT_TRUE(Files::WriteText(serverFolder + "/kendang.zip", text));
       }},
      {"server stopped", [this] { server.Stop(); }},
  };
  for (const Case& failure : cases) {
    failure.arrange();
    bridge->Clear();
    sound->OnClickItemPack("Kendang");
    ASSERT_TRUE(StepUntil([&] { return !sound->isBusy; })) << failure.what;
    EXPECT_EQ(Toasts(), (std::vector<std::string>{"Downloading data", "Donwload data error"})) << failure.what;
    EXPECT_EQ(FolderFiles(folder), std::set<std::string>{"old.wav"}) << failure.what;
    EXPECT_EQ(Files::ReadText(folder + "/old.wav").value_or(""), "RIFF-old");
    // Where ../evil.wav would land when unpacked into sounds/kendang.
    EXPECT_FALSE(Files::Exists(dataDir + "/sounds/evil.wav")) << failure.what;
    // Still not downloaded, so the next round's tap tries again.
    EXPECT_FALSE(sound->FindPack("Kendang")->downloaded);
    EXPECT_FALSE(Shows("Kendang", "Loading"));
    EXPECT_FALSE(store->Has("DownloadSoundPack_Kendang"));
  }
  EXPECT_TRUE(log.Has(LogLevel::Error, "Unpack sound pack"));
  sound->Close();
  EXPECT_FALSE(sound->isShow);
}

TEST_F(ChangeSoundTest, TheKitTabListsExactlyTheWavFilesOfAKitFolder) {
  StartPicker();
  // Cleared so that the four files written here are all the kit holds.
  std::filesystem::remove_all(KitFolder());
  std::filesystem::create_directories(KitFolder());
  for (const char* name : {"pads_2_c4.wav", "pads_1_a0.wav", "SHOUT.WAV", "kit.txt"})
    ASSERT_TRUE(Files::WriteText(KitFolder() + name, "RIFF"));
  sound->Open();
  sound->OnClickTabSoundKit();
  EXPECT_FALSE(sound->isSoundPackTab);
  EXPECT_TRUE(sound->toggleKit->IsOn());
  EXPECT_FALSE(sound->scrollViewPack->IsActiveSelf());
  EXPECT_EQ(Names(kitsList), std::vector<std::string>{KitController::kDefaultKitId});
  // pads_2_c4.wav was written first but is listed second: the rows are sorted.
  EXPECT_EQ(Labels(sounds), (std::vector<std::string>{"PADS 1 A0", "PADS 2 C4"}));
  // The sound rows have their own spacing, 120 below a first row at -55, so the second is at -175.
  EXPECT_FLOAT_EQ(RectTransform::Of(sounds->Child(1)).localPosition.y, -55.0f - 120.0f);
}

TEST_F(ChangeSoundTest, UseReplacesTheEditedPadFromTheListedFileAndClosesPlayPreviewsIt) {
  SetMemory(8192);
  std::filesystem::create_directories(dataDir + "/sounds/drum");
  ASSERT_TRUE(Files::WriteText(dataDir + "/sounds/drum/kick.wav", "RIFF"));
  StartPicker();
  sound->Open();
  // Forgets the HideBanner call made by Open, so the last check shows that using a sound does not
  // hide the banner again.
  bridge->Clear();
  sounds->FindChild("kick")->FindChild("Play")->Get<Button>()->Click();
  ASSERT_EQ(bridge->CallsOf("PlayTest").size(), 1u);
  sounds->FindChild("kick")->FindChild("Use")->Get<Button>()->Click();
  Step(2);
  ASSERT_EQ(bridge->CallsOf("Execute").size(), 1u);
  // The replacement runs as a command handed to the platform; it must name the listed file by its
  // full path.
  const std::string command = std::get<JavaString>(bridge->CallsOf("Execute")[0].args.at(0)).text;
  EXPECT_NE(command.find(dataDir + "/sounds/drum/kick.wav"), std::string::npos) << command;
  EXPECT_FALSE(sound->isShow);
  EXPECT_TRUE(bridge->CallsOf("HideBanner").empty());
}

}  // namespace
}  // namespace dp
