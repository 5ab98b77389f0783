// The board with kits that arrive while it plays: a downloaded kit it is
// rebuilt with, and an import that does not hold it up.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "board/board_fixture.h"
#include "content_server/content_server.h"
#include "kits/content_mirrors.h"
#include "kits/item_kit_url.h"
#include "kits/kit_import.h"
#include "services/device/scripted_file_picker.h"
#include "services/zip/zip_archive.h"
#include "services/zip/zip_unpack_job.h"
#include "support/worker_gate.h"

namespace dp {
namespace {

// The gate keeps the unpack in flight for as long as the test needs, so the taps cannot slip in
// before or after it by chance.
class ImportWhilePlayingTest : public BoardTest {
 protected:
  ImportWhilePlayingTest() {
    FilePicker::SetCurrent(picker);
    // A window loop: frames do not wait for work in flight.
    engine.reset();
    // The reset comes first so that the old engine is gone before this one is constructed;
    // assigning directly would build the new engine while the old one still existed.
    engine = std::make_unique<Engine>(EngineOptions{.isHeadless = false, .targetFrameRate = 50});
  }
  ~ImportWhilePlayingTest() override {
    // A failed ASSERT leaves the test body early with the gate still shut, so it is opened here
    // before anything else is taken down.
    gate->Open();
    ZipUnpackJob::SetWorkerGateForTests({});
    FilePicker::SetCurrent(nullptr);
  }

  std::shared_ptr<ScriptedFilePicker> picker = std::make_shared<ScriptedFilePicker>();
  std::shared_ptr<WorkerGate> gate = std::make_shared<WorkerGate>();
};

TEST_F(ImportWhilePlayingTest, APadTappedDuringAnUnpackSoundsAtOnce) {
  WriteKit(MakeKit());
  StartBoard();
  ASSERT_NE(board->FindPad("pads_1_b1"), nullptr);
  // The default kit, shared from another device.
  std::string archive = (root / "received.zip").string();
  ASSERT_TRUE(ZipArchive::PackFolder(dataDir + "/" + KitController::kDefaultKitPath, archive));

  // Installed before the import starts, so the worker meets the gate. The lambda holds its own
  // shared_ptr, which keeps the gate alive for as long as the hook does.
  ZipUnpackJob::SetWorkerGateForTests([gate = gate] { gate->Hold(); });
  picker->Answer(archive);
  kits->LoadKitFromDevice();
  Step(2);
  // Only once the worker is known to wait at the gate does the busy check below prove an unpack in
  // progress.
  ASSERT_TRUE(gate->WaitUntilHeld());
  ASSERT_TRUE(kits->Import().IsBusy());

  for (int tap = 0; tap < 3; ++tap) {
    // Clearing before each press makes the count below that tap's alone. No frame is stepped
    // between press and check, so the sound must come from the pointer call itself.
    bridge->Clear();
    PadOf("pads_1_b1").OnPointerDown();
    ASSERT_EQ(bridge->CallsOf("Play").size(), 1u) << "the tap sounds in its own frame";
    PadOf("pads_1_b1").OnPointerUp();
    Step(5);
  }
  // After 3 taps of 5 frames each the import is still open, so all of them fell inside it.
  EXPECT_TRUE(kits->Import().IsBusy());

  gate->Open();
  // Frames do not wait for the worker here, so the test steps them itself. The deadline turns a
  // stuck import into failed expectations instead of a hang.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (kits->Import().IsBusy() && std::chrono::steady_clock::now() < deadline) {
    Step();
    std::this_thread::yield();
  }
  EXPECT_TRUE(kits->listKitUser.Contains("FromDevice1"));
  // An import adds its kit to the list but does not switch to it.
  EXPECT_EQ(kits->KitActiveID, "DefaultKit");
}

using BoardWithServerKitsTest = BoardTest;

TEST_F(BoardWithServerKitsTest, ADownloadedKitIsPlayedOnTheBoardAtOnce) {
  auto server = content::ContentServer::Start(std::string(DRUMPADS_BINARY_DIR) + "/server", 0);
  ASSERT_TRUE(server) << server.error().message;
  // Both roots name the same local server, whose address is read back after it starts.
  ContentMirrors::SetRoots({(*server)->Origin(), (*server)->Origin()});
  WebOptions options;
  // Keeps a proxy configured on the machine out of the requests to the local server.
  options.noProxy = "*";
  KitController::SetWebOptions(options);
  DeviceFacts facts = Device::Instance().Facts();
  facts.networkReachable = true;
  Device::Instance().SetFacts(facts);
  bridge->SetResult("IsRewardReady", true);
  WriteKit(MakeKit());
  StartBoard();
  ItemKitURL* row = nullptr;
  for (int i = 0; i < 200 && !row; ++i) {
    Step();
    // Find gives a pointer to the stored row pointer, or null while the kit is not listed yet,
    // hence the second dereference.
    if (ItemKitURL** found = kits->listKitURL.Find("KitBatuCadas")) row = *found;
  }
  ASSERT_NE(row, nullptr);

  bridge->Clear();
  kits->ShowVideoRewardUnlockToDownloadKit("KitBatuCadas");
  Engine::SendMessage("AdsPlatformController", "Android_OnRewardClosed", "1");
  for (int i = 0; i < 200 && row->GetState() != ItemKitURL::State::Used; ++i) Step();
  ASSERT_EQ(row->GetState(), ItemKitURL::State::Used);
  Step(3);

  // The board was rebuilt from the new kit's folder, and a tap plays its sound.
  const std::string folder = dataDir + "/KitBatuCadas/";
  bool loadedFromKit = false;
  for (const auto& call : bridge->CallsOf("LoadAudio")) {
    loadedFromKit = loadedFromKit || std::get<JavaString>(call.args.at(0)).text == folder + "pads_1_b1.wav";
  }
  EXPECT_TRUE(loadedFromKit);
  bridge->Clear();
  PadOf("pads_1_b1").OnPointerDown();
  ASSERT_EQ(bridge->CallsOf("Play").size(), 1u);
  EXPECT_EQ(std::get<std::string>(bridge->CallsOf("Play")[0].args.at(0)), "pads_1_b1");
  // Mirrors and web options are static state that outlives the fixture, so they are put back for
  // later tests.
  ContentMirrors::Reset();
  KitController::SetWebOptions({});
}

}  // namespace
}  // namespace dp
