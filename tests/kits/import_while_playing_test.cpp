// The board keeps playing while an imported archive is checked and unpacked.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "board/board_fixture.h"
#include "kits/kit_import.h"
#include "services/device/scripted_file_picker.h"
#include "services/zip/zip_archive.h"
#include "services/zip/zip_unpack_job.h"

namespace dp {
namespace {

// Holds the unpack worker until the test opens it.
struct Gate {
  // Guards both flags. They are set once and never cleared, so a gate serves for one opening: a
  // Hold after Open passes straight through.
  std::mutex mutex;
  std::condition_variable changed;
  bool isOpen = false;
  bool isHeld = false;
  // Reports its arrival before it waits; the wait releases the mutex, which lets WaitUntilHeld and
  // Open get in.
  void Hold() {
    std::unique_lock lock(mutex);
    isHeld = true;
    changed.notify_all();
    // The predicate covers spurious wake-ups and an Open that came before this call.
    changed.wait(lock, [this] { return isOpen; });
  }
  // Returns at once if the worker has already arrived, and false if it has not within 20 seconds,
  // so a job that never starts fails the test rather than blocking it.
  bool WaitUntilHeld() {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(20), [this] { return isHeld; });
  }
  void Open() {
    std::lock_guard lock(mutex);
    isOpen = true;
    // One condition variable serves both directions, so everyone is woken and each waiter checks
    // its own flag.
    changed.notify_all();
  }
};

class ImportWhilePlayingTest : public BoardTest {
 protected:
  ImportWhilePlayingTest() {
    FilePicker::SetCurrent(picker);
    // A window loop: frames do not wait for work in flight.
    engine.reset();
    engine = std::make_unique<Engine>(EngineOptions{.isHeadless = false, .targetFrameRate = 50});
  }
  ~ImportWhilePlayingTest() override {
    // Must run even when the test stopped at a failed ASSERT, or the worker would wait in Hold for
    // ever.
    gate->Open();
    ZipUnpackJob::SetWorkerGateForTests({});
    FilePicker::SetCurrent(nullptr);
  }

  std::shared_ptr<ScriptedFilePicker> picker = std::make_shared<ScriptedFilePicker>();
  std::shared_ptr<Gate> gate = std::make_shared<Gate>();
};

TEST_F(ImportWhilePlayingTest, APadTappedDuringAnUnpackSoundsAtOnce) {
  WriteKit(MakeKit());
  StartBoard();
  ASSERT_NE(board->FindPad("pads_1_b1"), nullptr);
  // The default kit, shared from another device.
  std::string archive = (root / "received.zip").string();
  ASSERT_TRUE(ZipArchive::PackFolder(dataDir + "/" + KitController::kDefaultKitPath, archive));

  // The copied shared_ptr keeps the mutex and flags alive while the hook is installed.
  ZipUnpackJob::SetWorkerGateForTests([gate = gate] { gate->Hold(); });
  picker->Answer(archive);
  kits->LoadKitFromDevice();
  Step(2);
  ASSERT_TRUE(gate->WaitUntilHeld());
  ASSERT_TRUE(kits->Import().IsBusy());

  for (int tap = 0; tap < 3; ++tap) {
    // Leaves just this tap's calls to count.
    bridge->Clear();
    PadOf("pads_1_b1").OnPointerDown();
    ASSERT_EQ(bridge->CallsOf("Play").size(), 1u) << "the tap sounds in its own frame";
    PadOf("pads_1_b1").OnPointerUp();
    Step(5);
  }
  EXPECT_TRUE(kits->Import().IsBusy());

  gate->Open();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Ends when the import is done or the 20 seconds are over; the expectations below tell the two
  // apart.
  while (kits->Import().IsBusy() && std::chrono::steady_clock::now() < deadline) {
    Step();
    std::this_thread::yield();
  }
  EXPECT_TRUE(kits->listKitUser.Contains("FromDevice1"));
  EXPECT_EQ(kits->KitActiveID, "DefaultKit");
}

}  // namespace
}  // namespace dp
