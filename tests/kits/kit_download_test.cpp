/*
 * Follows a server kit from its row in the list to a playable kit on disk: icon, reward video,
 * archive download, unpacking, user list, board. A row goes from Download to Loading and ends at
 * Used, or back at Download if the attempt fails. Some tests fetch from the built content tree,
 * while others use a server that counts requests and can fail, cut or hold its answers. The mirror
 * is set before the catalogue starts, so that the list itself comes from the test's server.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "kits/kit_download.h"
#include "kits/list_kit_default.h"
#include "server_kits_fixture.h"
#include "services/log/log.h"
#include "services/ui/image_view.h"
#include "services/zip/zip_archive.h"
#include "support/temp_folder.h"

namespace dp {
namespace {

using State = ItemKitURL::State;
// With ".zip" added, each id is also the name of the kit's archive on the server.
constexpr const char* kKit = "KitBatuCadas";
constexpr const char* kSecondKit = "KitListrikMalam";

class KitDownloadTest : public ServerKitsTest {
 protected:
  // Finds the icon by position, so the icon view has to stay the row's first child.
  std::shared_ptr<const Image> ShownIcon(ItemKitURL& row) { return row.GetNode().Child(0).Get<ImageView>()->image; }
};

TEST_F(KitDownloadTest, ServerKitIsListedWithItsIconDownloadedMadeActiveAndKeptAfterARestart) {
  auto server = content::ContentServer::Start(BuiltServerTree(), 0);
  ASSERT_TRUE(server) << server.error().message;
  UseMirror((*server)->Origin());
  StartCatalogue();
  std::vector<std::string> shown;
  // Records each request to show a kit in the user list; one download must lead to exactly one.
  kits->onShowUserKit = [&](const std::string& id) { shown.push_back(id); };
  // The kit dialog is closed: the rows are made, but no icon is fetched.
  Node& serverList = *engine->Screen().FindDescendant("contentKitURL");
  serverList.SetActive(false);
  ItemKitURL& row = WaitForRow(kKit);
  // A few frames in which an icon could have been fetched; without them the two checks below would
  // prove nothing.
  Step(3);
  EXPECT_FALSE(DataExists(std::string(kKit) + "/icon.png"));
  EXPECT_FALSE(row.imageisLoaded);

  serverList.SetActive(true);
  ASSERT_TRUE(StepUntil([&] { return row.imageisLoaded; }));
  EXPECT_FALSE(DataExists(kKit)) << "the icon is kept in memory; the folder comes with the download";
  ASSERT_NE(ShownIcon(row), nullptr);
  EXPECT_GT(ShownIcon(row)->width, 0);
  EXPECT_EQ(row.GetState(), State::Download);

  PressDownload(row);
  ASSERT_EQ(bridge->CallsOf("ShowRewardVideo").size(), 1u);
  EXPECT_EQ(row.GetState(), State::Download) << "nothing is fetched before the reward";
  // "1" reports an earned reward and "0" a video closed without one. The row turns to Loading
  // within this call, before any frame has passed.
  CloseVideo("1");
  EXPECT_EQ(row.GetState(), State::Loading);
  EXPECT_TRUE(row.GetNode().FindChild("Loading")->IsActiveSelf());
  EXPECT_FALSE(row.GetNode().FindChild("Download")->IsActiveSelf());
  // Waits for either outcome, so a failed download shows up in the next check and not as a
  // timeout.
  ASSERT_TRUE(StepUntil([&] { return row.GetState() != State::Loading; }));

  EXPECT_EQ(row.GetState(), State::Used);
  EXPECT_TRUE(row.GetNode().FindChild("Used")->IsActiveSelf());
  EXPECT_EQ(Toasts(), std::vector<std::string>{"Download kit success!!"});
  // temp.kit is the archive while it is being fetched; once it is unpacked nothing of it may
  // remain.
  EXPECT_FALSE(DataExists("temp.kit"));
  EXPECT_EQ(UserIds().back(), kKit);
  EXPECT_EQ(kits->KitActiveID, kKit);
  EXPECT_EQ(shown, std::vector<std::string>{kKit});
  EXPECT_EQ(User(kKit).nameKit, "Batu Cadas");
  EXPECT_EQ(User(kKit).autor, "Studio Drumpads");
  // The board is rebuilt with the kit's document and plays its sounds.
  ASSERT_FALSE(generated.empty());
  ASSERT_TRUE(generated.back().has_value());
  EXPECT_EQ(generated.back()->name, "Batu Cadas");
  auto clip = kits->GetClipDrumKitActive("pads_1_a0");
  ASSERT_TRUE(clip.has_value());
  EXPECT_EQ(*clip, dataDir + "/" + kKit + "/pads_1_a0.wav");
  // Every WAV file starts with these four letters, so the path leads to real sound data and not to
  // an empty file.
  EXPECT_EQ(Files::ReadText(*clip).value().substr(0, 4), "RIFF");

  Restart();
  EXPECT_EQ(UserIds().back(), kKit);
  EXPECT_EQ(kits->KitActiveID, kKit);
  EXPECT_EQ(WaitForRow(kKit).GetState(), State::Used);
  ASSERT_TRUE(kits->GetJsonDataDrumKitActive().has_value());
  EXPECT_EQ(kits->GetJsonDataDrumKitActive()->name, "Batu Cadas");

  // Deleted, the kit is offered again, behind a new video.
  kits->OnClickUse("DefaultKit");
  // The default kit is chosen first because a kit in use cannot be deleted. The row offers the
  // download again within the same call.
  kits->OnClickDeleteKit(kKit);
  EXPECT_EQ(Row(kKit)->GetState(), State::Download);
  EXPECT_FALSE(DataExists(std::string(kKit) + "/kit.txt"));
  bridge->Clear();
  PressDownload(*Row(kKit));
  EXPECT_EQ(bridge->CallsOf("ShowRewardVideo").size(), 1u);
}

TEST_F(KitDownloadTest, IconIsFetchedOnceAndABadOneIsNotKept) {
  FlakyKitServer server;
  UseMirror(server.Root());
  // Three kinds of row: an icon that loads, one whose bytes are no image, and one with no icon
  // address at all.
  server.ServeList(ListKitDefault{{{"Good", "Good", "A", "Good", "g.zip", "icons/good.png", "", ""},
                                   {"Bad", "Bad", "A", "Bad", "b.zip", "icons/bad.png", "", ""},
                                   {"None", "None", "A", "None", "n.zip", "", "", ""}}}
                       .ToJson());
  server.Replace("icons/good.png",
                 Files::ReadText(BuiltServerTree() + "/midis/kits/pads/icons/KitBatuCadas.png").value());
  server.Replace("icons/bad.png", "not an image");
  // An empty image will do, because it is only compared by pointer with what the row shows.
  auto iconDef = std::make_shared<const Image>();
  StartCatalogue();
  // Set before the rows are waited for, so that the row without an icon finds it when it is made.
  kits->iconDef = iconDef;
  Log::SetQuiet(true);
  ItemKitURL& good = WaitForRow("Good");
  ItemKitURL& bad = WaitForRow("Bad");
  ItemKitURL& none = WaitForRow("None");
  Step(3);
  Log::SetQuiet(false);

  EXPECT_TRUE(good.imageisLoaded);
  EXPECT_FALSE(bad.imageisLoaded);
  for (const char* folder : {"Good", "Bad", "None"}) EXPECT_FALSE(DataExists(folder)) << folder;
  EXPECT_EQ(ShownIcon(none), iconDef);
  EXPECT_EQ(server.Hits("icons/good.png"), 1);
  EXPECT_EQ(server.Hits("icons/bad.png"), 1);

  // Shown again: only the row without an icon asks again.
  Node& serverList = *engine->Screen().FindDescendant("contentKitURL");
  // Hiding and showing the list starts another round of icon requests. The good icon is in memory
  // and stays at one hit, while the bad one was never loaded and goes from 1 to 2.
  serverList.SetActive(false);
  serverList.SetActive(true);
  Step(3);
  EXPECT_EQ(server.Hits("icons/good.png"), 1);
  EXPECT_EQ(server.Hits("icons/bad.png"), 2);
}

TEST_F(KitDownloadTest, UnlockAsksForAnEarnedRewardEveryTime) {
  auto server = content::ContentServer::Start(BuiltServerTree(), 0);
  ASSERT_TRUE(server) << server.error().message;
  UseMirror((*server)->Origin());
  StartCatalogue();
  ItemKitURL& row = WaitForRow(kKit);

  bridge->SetResult("IsRewardReady", false);
  PressDownload(row);
  EXPECT_TRUE(bridge->CallsOf("ShowRewardVideo").empty());
  EXPECT_EQ(Toasts(), std::vector<std::string>{"Reward ads not ready"});

  bridge->Clear();
  bridge->SetResult("IsRewardReady", true);
  PressDownload(row);
  // The video is closed without a reward, so no attempt is made and the download count stays at 0.
  CloseVideo("0");
  Step(3);
  EXPECT_EQ(Toasts(), std::vector<std::string>{"Reward ads failed"});
  EXPECT_EQ(row.GetState(), State::Download);
  EXPECT_EQ(kits->countDownloadKit, 0);

  // Offline, the download ends at once, without a busy row.
  bridge->Clear();
  // The facts are copied, changed and set as a whole. The device is shared, so the network has to
  // be switched on again before the real download below.
  DeviceFacts facts = Device::Instance().Facts();
  facts.networkReachable = false;
  Device::Instance().SetFacts(facts);
  PressDownload(row);
  CloseVideo("1");
  // Checked without stepping a frame: offline, the failure is reported within the call that closes
  // the video.
  EXPECT_EQ(Toasts(), std::vector<std::string>{"Download kit error!!"});
  EXPECT_EQ(row.GetState(), State::Download);
  EXPECT_EQ(kits->countDownloadKit, 0);

  // A kit already in the user list is not offered again.
  facts.networkReachable = true;
  Device::Instance().SetFacts(facts);
  Download(row);
  ASSERT_EQ(row.GetState(), State::Used);
  bridge->Clear();
  // Neither call may do anything: the first kit is already in use and the second id is in no list.
  // An empty call record rules out a toast as well as a video.
  kits->ShowVideoRewardUnlockToDownloadKit(kKit);
  kits->ShowVideoRewardUnlockToDownloadKit("NotListed");
  EXPECT_TRUE(bridge->Calls().empty());
}

TEST_F(KitDownloadTest, FailedAttemptsAreRetriedOnlyWhileFewerThanThreeWereMadeOnTheScreen) {
  FlakyKitServer server;
  UseMirror(server.Root());
  server.ServeBuiltList();
  StartCatalogue();
  ItemKitURL& first = WaitForRow(kKit);
  ItemKitURL& second = WaitForRow("KitGamelanPesisir");

  // First attempt fails, the second one succeeds.
  server.FailNext(1);
  // The first attempt fails with the count at 1, which is below 3, so another follows and
  // succeeds: two hits, count 2.
  Download(first);
  EXPECT_EQ(server.Hits(std::string(kKit) + ".zip"), 2);
  EXPECT_EQ(kits->countDownloadKit, 2);
  EXPECT_EQ(Toasts(), std::vector<std::string>{"Download kit success!!"});
  EXPECT_EQ(kits->KitActiveID, kKit);

  // The third attempt of the screen fails for good; so does the fourth, at once.
  bridge->Clear();
  // Ten failures are more than the two attempts below can use up, so the server never recovers
  // during them.
  server.FailNext(10);
  Download(second);
  // The count belongs to the screen and not to the kit: it goes from 2 to 3, which is no longer
  // below 3, so the second kit gets one try and no retry.
  EXPECT_EQ(kits->countDownloadKit, 3);
  EXPECT_EQ(server.Hits("KitGamelanPesisir.zip"), 1);
  EXPECT_EQ(Toasts(), std::vector<std::string>{"Download kit error!!"});
  EXPECT_EQ(second.GetState(), State::Download);
  bridge->Clear();
  Download(second);
  // The count goes on to 4, and a new press still gets its single attempt, the second hit for this
  // archive.
  EXPECT_EQ(kits->countDownloadKit, 4);
  EXPECT_EQ(server.Hits("KitGamelanPesisir.zip"), 2);
  EXPECT_EQ(Toasts(), std::vector<std::string>{"Download kit error!!"});
  EXPECT_FALSE(kits->listKitUser.Contains("KitGamelanPesisir"));
  EXPECT_EQ(kits->KitActiveID, kKit);
}

TEST_F(KitDownloadTest, ServerGoneMidDownloadLeavesNoHalfKit) {
  FlakyKitServer server;
  UseMirror(server.Root());
  server.ServeBuiltList();
  StartCatalogue();
  ItemKitURL& row = WaitForRow(kKit);
  ASSERT_TRUE(StepUntil([&] { return row.imageisLoaded; }));
  // Taken once the icon has arrived, so that the download is the only thing left that could change
  // the folder.
  auto before = Snapshot(dataDir);

  server.CutBodies(true);
  LogCapture log;
  Download(row);
  // Attempts 1 and 2 leave the count below 3 and are repeated; the third reaches the limit and
  // ends it.
  EXPECT_EQ(server.Hits(std::string(kKit) + ".zip"), 3) << "the first attempt and two retries";
  EXPECT_EQ(Toasts(), std::vector<std::string>{"Download kit error!!"});
  EXPECT_EQ(row.GetState(), State::Download);
  EXPECT_FALSE(kits->listKitUser.Contains(kKit));
  EXPECT_EQ(Snapshot(dataDir), before) << "no temp.kit, no half kit folder";
}

// Archives that must not become kits, served as a kit's archive.
// Nothing of a refused archive is kept, not even in a folder of its own.
TEST_F(KitDownloadTest, HostileArchiveFromTheServerIsRefusedAndChangesNoFolder) {
  FlakyKitServer server;
  UseMirror(server.Root());
  server.ServeBuiltList();
  test::TempFolder made{"hostile_server_kit"};
  Files::CreateFolders(made.At("kit/sub"));
  Files::WriteText(made.At("kit/kit.txt"), MakeKit(kKit).ToJson());
  for (int i = 0; i < 5; ++i) Files::WriteText(made.At("kit/pads_1_a" + std::to_string(i) + ".wav"), "RIFF");
  ASSERT_TRUE(ZipArchive::PackFolder(made.At("kit"), made.At("many.zip")));
  std::string many = Files::ReadText(made.At("many.zip")).value();
  std::string climbing = many;
  // "kit.txt" is renamed in the archive's headers to a name that climbs out.
  for (std::size_t at = climbing.find("kit.txt"); at != std::string::npos; at = climbing.find("kit.txt", at + 7)) {
    climbing.replace(at, 7, "../e.tx");
  }

  // Archives that unpack but hold no kit the board could play.
  auto packed = [&made](const std::string& name, const std::string& document) {
    Files::CreateFolders(made.At(name));
    if (!document.empty()) Files::WriteText(made.At(name + "/kit.txt"), document);
    Files::WriteText(made.At(name + "/pads_1_a0.wav"), std::string(1 << 20, 'R'));
    // An ASSERT cannot be used here, because it returns without a value and this lambda returns a
    // string.
    EXPECT_TRUE(ZipArchive::PackFolder(made.At(name), made.At(name + ".zip")));
    return Files::ReadText(made.At(name + ".zip")).value();
  };

  struct Case {
    const char* label;
    std::string bytes;
    UnpackLimits limits;
    const char* why;  // in the error line
  };
  UnpackLimits fewEntries = KitController::GetKitArchiveLimits();
  // The archive holds kit.txt and five sounds, at least six entries, so a limit of 4 refuses it
  // although its contents are fine.
  fewEntries.maxEntries = 4;
  const std::vector<Case> cases = {
      {"entry climbing out", climbing, KitController::GetKitArchiveLimits(), "\"..\" path component"},
      {"too many entries", many, fewEntries, "entries, more than 4"},
      {"not a zip", "<html>maintenance</html>", KitController::GetKitArchiveLimits(), "Cannot open archive"},
      {"no kit", packed("nokit", ""), KitController::GetKitArchiveLimits(), "no kit.txt"},
      {"a kit that cannot be read", packed("broken", "{broken"), KitController::GetKitArchiveLimits(), "kit.txt: "},
      {"a kit without pads", packed("nopads", MakeKit(kKit, false, false).ToJson()),
       KitController::GetKitArchiveLimits(), "the kit has no pads"},
  };
  StartCatalogue();
  ItemKitURL& row = WaitForRow(kKit);
  ASSERT_TRUE(StepUntil([&] { return row.imageisLoaded; }));
  // The limits are shared by all controllers and outlive this test, so they are kept here and put
  // back at the end.
  const UnpackLimits kept = KitController::GetKitArchiveLimits();
  // Quiet only holds back the output: the capture in each round still has to receive its lines.
  Log::SetQuiet(true);
  for (const Case& hostile : cases) {
    SCOPED_TRACE(hostile.label);
    server.Replace(std::string(kKit) + ".zip", hostile.bytes);
    KitController::SetKitArchiveLimits(hostile.limits);
    // Each case starts with a fresh count; otherwise the attempts of the case before would use up
    // this one's retries.
    kits->countDownloadKit = 0;
    bridge->Clear();
    auto before = Snapshot(dataDir);
    LogCapture log;
    Download(row);
    // The toast is the same for every refusal, so the logged reason is what shows that the archive
    // failed for the cause this case is about.
    EXPECT_TRUE(log.Has(LogLevel::Error, hostile.why));
    EXPECT_EQ(Toasts(), std::vector<std::string>{"Download kit error!!"});
    EXPECT_EQ(row.GetState(), State::Download);
    EXPECT_FALSE(kits->listKitUser.Contains(kKit));
    EXPECT_EQ(Snapshot(dataDir), before);
    EXPECT_FALSE(std::filesystem::exists(root / "e.tx"));
  }
  Log::SetQuiet(false);
  KitController::SetKitArchiveLimits(kept);
}

TEST_F(KitDownloadTest, DownloadsRunOneAtATimeInTheOrderAsked) {
  auto server = content::ContentServer::Start(BuiltServerTree(), 0);
  ASSERT_TRUE(server) << server.error().message;
  UseMirror((*server)->Origin());
  StartCatalogue();
  ItemKitURL& first = WaitForRow(kKit);
  ItemKitURL& second = WaitForRow(kSecondKit);
  LogCapture log;
  PressDownload(first);
  CloseVideo("1");
  PressDownload(second);
  // No frame is stepped between the two requests, so the second comes in while the first is still
  // unfinished.
  CloseVideo("1");
  EXPECT_EQ(second.GetState(), State::Loading) << "queued or running, and shown busy";
  ASSERT_TRUE(StepUntil([&] { return second.GetState() != State::Loading; }));

  EXPECT_EQ(first.GetState(), State::Used);
  EXPECT_EQ(second.GetState(), State::Used);
  // Each finished kit becomes the active one, so the kit asked for last is the one left in use.
  EXPECT_EQ(kits->KitActiveID, kSecondKit);
  EXPECT_EQ(Toasts(), (std::vector<std::string>{"Download kit success!!", "Download kit success!!"}));
  // The second archive was asked for only once the first kit was in place.
  std::vector<std::string> order;
  for (const auto& line : log.Lines()) {
    // Keeps two kinds of line, the start of a download and the activation of a kit. One at a time,
    // they alternate: download, use, download, use. Side by side, both downloads would come first.
    if (line.message.starts_with("Download kit : ") || line.message.starts_with("Use Kit ")) {
      order.push_back(line.message);
    }
  }
  ASSERT_EQ(order.size(), 4u);
  EXPECT_TRUE(order[0].ends_with(std::string(kKit) + ".zip"));
  EXPECT_EQ(order[1], std::string("Use Kit ") + kKit);
  EXPECT_TRUE(order[2].ends_with(std::string(kSecondKit) + ".zip"));
}

// A real window loop does not wait for the transfer: the row tells how far it got.
TEST_F(KitDownloadTest, LoadingRowShowsProgressWhileTheFramesGoOn) {
  FlakyKitServer server;
  UseMirror(server.Root());
  server.ServeBuiltList();
  // The old engine is destroyed before the new one is made, so the two never exist together. The
  // new one runs in real time at 50 frames a second, or 20 ms a frame.
  engine.reset();
  engine = std::make_unique<Engine>(EngineOptions{.isHeadless = false, .targetFrameRate = 50});
  // The ads layer was set up in the fixture for the engine that is now gone, so it is set up again
  // for the new one.
  ApiAds::Reset();
  EXPECT_TRUE(ApiAds::Init());
  StartCatalogue();
  ASSERT_TRUE(StepRealUntil([&] { return Row(kKit) != nullptr; }));
  ItemKitURL& row = *Row(kKit);
  EXPECT_FALSE(row.Progress().has_value());

  // Set before the download is asked for, so that the archive's body is stopped halfway.
  server.HoldBodies();
  PressDownload(row);
  CloseVideo("1");
  // The server announced the length and sent half the body.
  ASSERT_TRUE(StepRealUntil([&] { return row.Progress().value_or(0) >= 0.49f; }));
  EXPECT_NEAR(*row.Progress(), 0.5f, 0.01f);
  EXPECT_EQ(row.GetState(), State::Loading);
  int framesBefore = realFrames;
  Step(5);
  EXPECT_EQ(row.GetState(), State::Loading) << "the frames go on while the body is held";
  EXPECT_GE(realFrames, framesBefore);

  server.Release();
  ASSERT_TRUE(StepRealUntil([&] { return row.GetState() != State::Loading; }));
  EXPECT_EQ(row.GetState(), State::Used);
  // Progress exists only while a transfer runs: it is absent before the request and again once the
  // kit is in use.
  EXPECT_FALSE(row.Progress().has_value());
}

}  // namespace
}  // namespace dp
