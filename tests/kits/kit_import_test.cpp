/*
 * Drives the sharing of a user kit as an archive, the import of such an archive through the file
 * picker, and the progress bar shown over long work. The fixture installs a scripted picker and a
 * recording share sheet as the process-wide ones; a test queues the picker's answer, presses the
 * import button and runs frames until the import is no longer busy. Results are then read from the
 * toasts sent over the bridge, the log, the store and the kit folders on disk. Tests about timing
 * hold the unpack worker at a gate, which has to be opened again before the import can end. The
 * last test drives the progress panel alone, without a catalogue.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "kits/foreign_kit.h"
#include "kits/import_progress_panel.h"
#include "kits/kit_import.h"
#include "kits/kit_share.h"
#include "platform/ads_settings.h"
#include "server_kits_fixture.h"
#include "services/device/recording_share_sheet.h"
#include "services/device/scripted_file_picker.h"
#include "services/log/log.h"
#include "services/ui/button.h"
#include "services/ui/rect_transform.h"
#include "services/ui/text_label.h"
#include "services/zip/zip_archive.h"
#include "services/zip/zip_unpack_job.h"
#include "support/hostile_archive.h"
#include "support/worker_gate.h"

namespace dp {
namespace {
namespace fs = std::filesystem;

// The doubles are member objects, so they exist before the constructor body installs them. Picker,
// share sheet and worker gate hook are process-wide, which is why each is set back in the
// destructor: the next test in the same process would otherwise meet the ones of this test.
class KitImportTest : public CatalogueTest {
 protected:
  KitImportTest() {
    FilePicker::SetCurrent(picker);
    ShareSheet::SetCurrent(sheet);
    EXPECT_TRUE(ApiAds::Init());
  }
  ~KitImportTest() override {
    FilePicker::SetCurrent(nullptr);
    ShareSheet::SetCurrent(nullptr);
    ZipUnpackJob::SetWorkerGateForTests({});
  }

  // A user kit made on this device, with a name a file name may not hold.
  void MakeUserKit() {
    JsonData document = MakeKit("UserKit_1");
    document.name = "Tabla/Pagi";
    // The document says "Rani" while the list row made below says "User". The difference shows
    // which source was read: a share's text carries the row's author, an imported kit the
    // document's.
    document.author = "Rani";
    WriteData("UserKit_1/kit.txt", document.ToJson());
    WriteData("UserKit_1/pads_1_a0.wav", "RIFF-tabla-a0");
    WriteData("UserKit_1/pads_2_c4.wav", "RIFF-tabla-c4");
    WriteData("UserKit_1/SkinPad_3.png", "skin");
    WriteData("UserKit_1/icon.png", "icon");
    kits->CreateObjUserItem({"UserKit_1", "Tabla/Pagi", "User", "UserKit_1", "", ""});
    kits->ChangePosItemKit();
    kits->SaveListKitUser();
  }

  // The import button, the picker answered with path, and the import run to its end.
  void Import(const std::string& path) {
    // The answer is queued first, so that it is there when the button's request reaches the
    // picker.
    picker->Answer(path);
    kits->LoadKitFromDevice();
    // The wait below ends as soon as the import is not busy. A frame is run first so the picked
    // path can reach it; polled too early, an import that has not begun could pass for a finished
    // one.
    Step();
    // A failed ASSERT in a helper returns from the helper only. The calling test goes on, and its
    // own checks then fail as well.
    ASSERT_TRUE(StepUntil([&] { return !kits->Import().IsBusy(); }));
  }

  // Gives the toast texts in the order they were sent, since the test began or since the last
  // bridge->Clear(). A call whose first argument is not a string is passed over.
  std::vector<std::string> Toasts() const {
    std::vector<std::string> texts;
    for (const auto& call : bridge->CallsOf("ShowToast")) {
      if (auto* text = std::get_if<std::string>(&call.args.at(0))) texts.push_back(*text);
    }
    return texts;
  }

  // Shared with the global slot, so a test can script answers and read the recorded requests on
  // the very object the kits code talks to.
  std::shared_ptr<ScriptedFilePicker> picker = std::make_shared<ScriptedFilePicker>();
  std::shared_ptr<RecordingShareSheet> sheet = std::make_shared<RecordingShareSheet>();
};

TEST_F(KitImportTest, SharedKitIsImportedBackAsANewKitNotActiveListedLast) {
  StartCatalogue();
  MakeUserKit();
  // Captures from before the click, so that the share's result line is caught whichever frame
  // writes it.
  LogCapture log;
  User("UserKit_1").GetNode().FindChild("Share")->Get<Button>()->Click();

  ASSERT_EQ(sheet->Requests().size(), 1u);
  const ShareRequest& request = sheet->Requests()[0];
  // The slash is dropped from the file name, "Tabla/Pagi" giving "TablaPagi", while the text below
  // keeps the name as the user wrote it.
  EXPECT_EQ(request.filePath, dataDir + "/ShareKit/TablaPagi_belvaro.zip");
  EXPECT_EQ(request.subject, "Share Kit");
  EXPECT_EQ(request.text, "Name Kit : Tabla/Pagi\nAuthor : User");
  EXPECT_EQ(request.link, std::string(ads_settings::kStoreDetailsPrefix) + Device::Instance().PackageId());
  // The entries have no folder in front of them, which the import depends on: a kit.txt in a
  // sub-folder is refused. The expected order is byte order, where the capital "S" comes before
  // "i", "k" and "p".
  EXPECT_EQ(ZipArchive::ListEntries(request.filePath).value(),
            (std::vector<std::string>{"SkinPad_3.png", "icon.png", "kit.txt", "pads_1_a0.wav", "pads_2_c4.wav"}));
  Step();
  EXPECT_TRUE(log.Has("Share result: Shared, selected app: test"));

  // Received on another device, the archive is imported twice.
  std::string received = (root / "received.zip").string();
  ASSERT_TRUE(Files::Copy(request.filePath, received));
  std::vector<std::string> shown;
  kits->onShowUserKit = [&](const std::string& id) { shown.push_back(id); };
  Import(received);
  Import(received);

  // Each of them says that it succeeded.
  EXPECT_EQ(Toasts(), (std::vector<std::string>{"Kit shared", "Kit imported", "Kit imported"}));
  EXPECT_EQ(picker->Requests(), (std::vector<std::string>{KitImport::kPickedTypes, KitImport::kPickedTypes}));
  EXPECT_EQ(UserIds(), (std::vector<std::string>{"DefaultKit", "UserKit_1", "FromDevice1", "FromDevice2"}));
  EXPECT_EQ(shown, (std::vector<std::string>{"FromDevice1", "FromDevice2"}));
  // The counter numbers the new folders: the first import takes 1 and the second 2, so the stored
  // value ends at 2.
  EXPECT_EQ(store->GetInt("countKiTFromDevice"), 2);
  EXPECT_EQ(kits->KitActiveID, "DefaultKit");
  EXPECT_TRUE(generated.empty()) << "an import does not rebuild the board";
  for (const char* id : {"FromDevice1", "FromDevice2"}) {
    SCOPED_TRACE(id);
    ItemKit& kit = User(id);
    EXPECT_EQ(kit.nameKit, "Tabla/Pagi");
    // Name and author come from the document in the archive, not from the sender's list row, which
    // said "User".
    EXPECT_EQ(kit.autor, "Rani");
    EXPECT_EQ(kit.Path(), id);
    EXPECT_EQ(ReadData(std::string(id) + "/pads_1_a0.wav"), "RIFF-tabla-a0");
    EXPECT_EQ(ReadData(std::string(id) + "/pads_2_c4.wav"), "RIFF-tabla-c4");
    EXPECT_EQ(ReadData(std::string(id) + "/SkinPad_3.png"), "skin");
    auto document = kit.GetDataKitJson();
    ASSERT_TRUE(document.has_value());
    // The archive's document still carries the id UserKit_1. The import has to write the new id
    // into it, or document and folder would disagree.
    EXPECT_EQ(document->id, id);
    EXPECT_EQ(document->name, "Tabla/Pagi");
  }

  // The imported kit plays, and is there after a restart.
  kits->OnClickUse("FromDevice2");
  // The board is built for the first time here, by the use of the kit; the two imports left the
  // count at zero.
  ASSERT_EQ(generated.size(), 1u);
  EXPECT_EQ(generated.back()->id, "FromDevice2");
  EXPECT_EQ(kits->GetClipDrumKitActive("pads_2_c4"), dataDir + "/FromDevice2/pads_2_c4.wav");
  kits->OnFinishEdit();
  // From here on the list and the active id can only come from what was stored.
  Restart();
  EXPECT_EQ(UserIds(), (std::vector<std::string>{"DefaultKit", "UserKit_1", "FromDevice1", "FromDevice2"}));
  EXPECT_EQ(kits->KitActiveID, "FromDevice2");
}

// A pad's shaping and its layer files travel in the archive and come back
// as they were.
TEST_F(KitImportTest, APadsShapingAndLayersSurviveAShareAndAnImport) {
  StartCatalogue();
  JsonData document = MakeKit("UserKit_1");
  // A reference into the document, not a copy: the values set here go into the JSON written below,
  // and the same pad is later the expected value for the imported one.
  JsonItemPad& pad = *document.pads_1->a0;
  pad.choke = 1;
  pad.pitch = 7.25;
  pad.pan = -30;
  pad.startMs = 12;
  pad.endMs = 480;
  pad.decayMs = 200;
  // One layer names a file of its own, the other the pad's usual file. The archive therefore has
  // to carry a sound beyond the one named like the pad.
  pad.layers = {{"pads_1_a0_soft.wav", 0, 0.4, 0.9}, {"pads_1_a0.wav", 0.4, 1, 1}};
  WriteData("UserKit_1/kit.txt", document.ToJson());
  WriteData("UserKit_1/pads_1_a0.wav", "RIFF-hard");
  WriteData("UserKit_1/pads_1_a0_soft.wav", "RIFF-soft");
  kits->CreateObjUserItem({"UserKit_1", "Shaped", "User", "UserKit_1", "", ""});
  kits->ChangePosItemKit();
  kits->SaveListKitUser();
  User("UserKit_1").GetNode().FindChild("Share")->Get<Button>()->Click();
  ASSERT_EQ(sheet->Requests().size(), 1u);
  std::string received = (root / "received.zip").string();
  ASSERT_TRUE(Files::Copy(sheet->Requests()[0].filePath, received));
  Import(received);

  auto imported = User("FromDevice1").GetDataKitJson();
  ASSERT_TRUE(imported.has_value());
  ASSERT_TRUE(imported->pads_1 && imported->pads_1->a0);
  // Compares the whole pad at once, layers included, against the values set before the share.
  EXPECT_EQ(*imported->pads_1->a0, pad);
  EXPECT_EQ(ReadData("FromDevice1/pads_1_a0_soft.wav"), "RIFF-soft");
}

// Runs a table of archives that must be refused, and after each one compares ids, counter and disk
// with the state before it. The cases share one running catalogue, so anything a refused archive
// left behind would also disturb the later cases.
TEST_F(KitImportTest, RefusedArchivesAddNoKitAndChangeNoKitFolder) {
  const std::string kit = MakeKit("Shared").ToJson();
  JsonData noGroups = MakeKit("Shared", false, false);
  std::string deep = kit;
  // Inserted just before the closing brace, so {...} becomes {...,"extra":[[...]]} with 200 nested
  // arrays. The text stays well-formed JSON and only its depth can be the reason to refuse it.
  deep.insert(deep.size() - 1, ",\"extra\":" + std::string(200, '[') + std::string(200, ']'));
  // One refused archive: make writes the file at the path it is given, and logged is a piece of
  // the expected log text, or null where the log is not checked.
  struct Case {
    const char* label;
    std::string fileName;
    std::function<void(const fs::path&)> make;
    std::string toast;  // "" for none; a toast starting with "File error " for unpack errors
    const char* logged;
  };
  // The entries are captured by value, because the returned function runs in the loop below, long
  // after the call that built it.
  auto archive = [](std::vector<ArchiveEntry> entries) {
    return [entries](const fs::path& path) { MakeArchive(path, entries); };
  };
  // Unpack errors expect a "File error " toast, archives without a usable kit "File not support".
  // In the link case the octal mode 0120777 marks the entry as a symbolic link, and its content is
  // the link's target. The absolute entry points into the test's own root, so a wrong write would
  // land where the loop looks for it. The last case holds two entries of 3 MiB each.
  const std::vector<Case> cases = {
      {"entry climbing out", "a.zip", archive({{"kit.txt", kit}, {"../evil.wav", "evil"}}), "File error ",
       "\"..\" path component"},
      {"absolute entry", "a.zip", archive({{"kit.txt", kit}, {(root / "abs.wav").string(), "evil"}}), "File error ",
       "absolute path"},
      {"symbolic link", "a.zip", archive({{"kit.txt", kit}, {"pads_1_a0.wav", "/etc/passwd", 0120777}}), "File error ",
       "symbolic link"},
      {"two entries of one name", "a.zip",
       [kit](const fs::path& path) {
         // The archive is first written with two different names, and the second is then patched
         // into the first. Both names have the same length, so the offsets inside the zip stay
         // right.
         MakeArchive(path, {{"kit.txt", kit}, {"pads_1_a0.wav", "one"}, {"pads_1_a1.wav", "two"}});
         std::string bytes = Files::ReadText(path.string()).value();
         // A zip stores an entry's name in the local header and again in the central directory.
         // The loop therefore changes each occurrence of "a1.wav" to "a0.wav", not just the first.
         for (std::size_t at = bytes.find("a1.wav"); at != std::string::npos; at = bytes.find("a1.wav", at + 1)) {
           bytes[at + 1] = '0';
         }
         ASSERT_TRUE(Files::WriteText(path.string(), bytes));
       },
       "File error ", "two entries share a name"},
      {"no kit.txt", "a.zip", archive({{"pads_1_a0.wav", "RIFF"}}), "File not support", nullptr},
      {"kit in a sub-folder", "a.zip", archive({{"MyKit/kit.txt", kit}, {"MyKit/pads_1_a0.wav", "RIFF"}}),
       "File not support", nullptr},
      {"document with no pad group", "a.zip", archive({{"kit.txt", noGroups.ToJson()}}), "File not support", nullptr},
      {"document that is no object", "a.zip", archive({{"kit.txt", "[1,2]"}}), "File not support", nullptr},
      {"document nested too deep", "a.zip", archive({{"kit.txt", deep}}), "File not support", "nest"},
      {"document that is not JSON", "a.zip", archive({{"kit.txt", "{\"id\":"}}), "File not support", "Import kit"},
      {"extension in capitals", "a.ZIP", archive({{"kit.txt", kit}}), "File not support", nullptr},
      {"no zip at all", "a.zip", [kit](const fs::path& path) { ASSERT_TRUE(Files::WriteText(path.string(), kit)); },
       "File not support", "is not a zip archive"},
      {"no kit, but big", "a.zip",
       archive({{"pads_1_a0.wav", std::string(3 << 20, '\0')}, {"pads_1_a1.wav", std::string(3 << 20, '\0')}}),
       "File not support", "no kit.txt"},
  };

  StartCatalogue();
  MakeUserKit();
  const std::vector<std::string> idsBefore = UserIds();
  // Quiet does not blind LogCapture: the checks on the logged text below still find their lines.
  Log::SetQuiet(true);
  for (const Case& refused : cases) {
    SCOPED_TRACE(refused.label);
    fs::path picked = root / "picked" / refused.fileName;
    fs::create_directories(picked.parent_path());
    refused.make(picked);
    // Drops the toasts of the previous case, so that exactly one is expected after this import.
    bridge->Clear();
    auto before = Snapshot(dataDir);
    // Takes the import's scratch folder out of the expected state. "~" sorts after "/", digits and
    // letters, so the range covers "KitFromDevice" and the paths beneath it. The snapshot taken
    // after the import is not trimmed, so scratch that stays behind makes the comparison fail.
    before.erase(before.lower_bound("KitFromDevice"), before.upper_bound("KitFromDevice~"));
    LogCapture log;

    Import(picked.string());

    auto toasts = Toasts();
    if (refused.toast.empty()) {
      EXPECT_TRUE(toasts.empty());
    } else {
      ASSERT_EQ(toasts.size(), 1u);
      // Only the start is compared, since the reason follows it in an unpack error; the size check
      // below makes sure there is one.
      EXPECT_TRUE(toasts[0].starts_with(refused.toast)) << toasts[0];
      if (refused.toast == "File error ") {
        EXPECT_GT(toasts[0].size(), refused.toast.size()) << "with why";
      }
    }
    if (refused.logged) {
      EXPECT_TRUE(log.Has(refused.logged)) << refused.logged;
    }
    EXPECT_EQ(UserIds(), idsBefore);
    // A refused archive must not use up a number either, so the counter is still absent.
    EXPECT_FALSE(store->Has("countKiTFromDevice"));
    EXPECT_EQ(Snapshot(dataDir), before) << "every kit folder as it was, no half kit, nothing of the archive left";
    // The snapshot covers the data folder only, so root itself is looked at for the names the
    // climbing and the absolute entry carry.
    EXPECT_FALSE(fs::exists(root / "evil.wav"));
    EXPECT_FALSE(fs::exists(root / "abs.wav"));
    fs::remove(picked);
  }
  Log::SetQuiet(false);

  // Cancelled: nothing but a log line.
  LogCapture log;
  bridge->Clear();
  // An empty optional stands for the user leaving the picker without choosing.
  picker->Answer(std::nullopt);
  kits->LoadKitFromDevice();
  Step(2);
  EXPECT_TRUE(log.Has("Operation cancelled"));
  EXPECT_TRUE(Toasts().empty());
}

// With no counter stored the first number tried would be 1, but that folder exists. The import has
// to move on to 2 and store it, leaving the files found in FromDevice1 alone.
TEST_F(KitImportTest, ImportNeverTakesTheFolderOfAnotherKit) {
  StartCatalogue();
  MakeUserKit();
  kits->ShareKit("UserKit_1");
  std::string received = (root / "received.zip").string();
  ASSERT_TRUE(Files::Copy(sheet->Requests().at(0).filePath, received));
  // Left from an install whose counter was lost.
  WriteData("FromDevice1/kit.txt", "an older kit");
  Import(received);
  EXPECT_EQ(UserIds().back(), "FromDevice2");
  EXPECT_EQ(store->GetInt("countKiTFromDevice"), 2);
  EXPECT_EQ(ReadData("FromDevice1/kit.txt"), "an older kit");
}

TEST_F(KitImportTest, ImportAsksForTheStoragePermissionFirst) {
  StartCatalogue();
  // In this state the button leads to the settings page and makes no permission request.
  picker->SetPermission(PickerPermission::ShouldAsk);
  kits->LoadKitFromDevice();
  EXPECT_EQ(picker->SettingsOpened(), 1);
  EXPECT_EQ(picker->PermissionRequests(), 0);

  // Here the request is made and granted, yet that press does not open the picker; only the next
  // one does.
  picker->SetPermission(PickerPermission::Denied);
  picker->SetPermissionAfterRequest(PickerPermission::Granted);
  kits->LoadKitFromDevice();
  EXPECT_EQ(picker->PermissionRequests(), 1);
  EXPECT_TRUE(picker->Requests().empty()) << "the user presses the button again";

  kits->LoadKitFromDevice();
  EXPECT_EQ(picker->Requests(), std::vector<std::string>{KitImport::kPickedTypes});
  // No answer was queued and no frame has run, so the first pick is still open and this press must
  // not start a second.
  kits->LoadKitFromDevice();
  EXPECT_EQ(picker->Requests().size(), 1u) << "the picker is busy";
}

// The window loop keeps running while an archive is checked and unpacked.
TEST_F(KitImportTest, UnpackRunsOffTheMainThreadWhileTheFramesGoOn) {
  // The old engine is destroyed before the new one is built; a plain assignment would have both
  // alive for a moment. This comes before StartCatalogue, so that the catalogue is set up on the
  // new engine.
  engine.reset();
  engine = std::make_unique<Engine>(EngineOptions{.isHeadless = false, .targetFrameRate = 50});
  StartCatalogue();
  MakeUserKit();
  kits->ShareKit("UserKit_1");
  std::string received = (root / "received.zip").string();
  ASSERT_TRUE(Files::Copy(sheet->Requests().at(0).filePath, received));

  // The gate holds the worker until the test opens it.
  auto gate = std::make_shared<WorkerGate>();
  // An ASSERT below may leave the test early. The destructor opens the gate on that way out too,
  // so the worker is not left waiting.
  struct OpenOnExit {
    std::shared_ptr<WorkerGate> gate;
    ~OpenOnExit() { gate->Open(); }
  } openOnExit{gate};
  // The hook holds its own share of the gate, which thus stays alive for the worker even after the
  // test's local pointer is gone.
  ZipUnpackJob::SetWorkerGateForTests([gate] { gate->Hold(); });

  picker->Answer(received);
  kits->LoadKitFromDevice();
  Step(2);  // the picker answers, the import starts its unpack
  // Waits until the worker has really arrived at the gate. Without this the frames below could run
  // before the unpack began and prove nothing.
  ASSERT_TRUE(gate->WaitUntilHeld());
  const double before = engine->Time();
  Step(50);
  // 50 frames at 50 a second are 1.0 s of engine time, all passed while the worker stood still.
  EXPECT_NEAR(engine->Time() - before, 1.0, 1e-6);
  EXPECT_TRUE(kits->Import().IsBusy());
  EXPECT_FALSE(kits->listKitUser.Contains("FromDevice1"));

  gate->Open();
  // The worker runs in real time, not in engine time, so a fixed number of frames could be over
  // before it is done. The deadline uses the wall clock; if it passes, the check after the loop
  // fails instead of the test hanging.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (kits->Import().IsBusy() && std::chrono::steady_clock::now() < deadline) {
    engine->Step(0.02);
    std::this_thread::yield();
  }
  EXPECT_TRUE(kits->listKitUser.Contains("FromDevice1"));
}

// A long import shows its bar after half a second; its cancel leaves no
// entry, no kit folder and no scratch behind.
TEST_F(KitImportTest, ALongImportShowsItsBarAndItsCancelLeavesNothingBehind) {
  engine.reset();
  engine = std::make_unique<Engine>(EngineOptions{.isHeadless = false, .targetFrameRate = 50});
  StartCatalogue();
  MakeUserKit();
  kits->ShareKit("UserKit_1");
  const std::string received = (root / "received.zip").string();
  ASSERT_TRUE(Files::Copy(sheet->Requests().at(0).filePath, received));
  // Directory order is unspecified, so the names are sorted before two listings are compared.
  const auto folders = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dataDir)) names.push_back(entry.path().filename().string());
    std::ranges::sort(names);
    return names;
  };
  // Taken after the share, so the share folder is in both listings and only what the import adds
  // can differ.
  const std::vector<std::string> before = folders();

  Node& panelNode = engine->Screen().AddChild("ImportProgress");
  Node& fill = panelNode.AddChild("Fill");
  // The component sits on a node of its own, beside the panel that it shows and hides.
  auto& progress = engine->Screen().AddChild("Progress").Add<ImportProgressPanel>();
  progress.kits = kits;
  progress.panel = &panelNode;
  progress.fill = &RectTransform::Of(fill);
  progress.fullWidth = 800;
  progress.percent = &panelNode.Add<TextLabel>();
  progress.cancel = &panelNode.AddChild("btnCancelImport").Add<Button>();

  auto gate = std::make_shared<WorkerGate>();
  struct OpenOnExit {
    std::shared_ptr<WorkerGate> gate;
    ~OpenOnExit() { gate->Open(); }
  } openOnExit{gate};
  ZipUnpackJob::SetWorkerGateForTests([gate] { gate->Hold(); });
  picker->Answer(received);
  kits->LoadKitFromDevice();
  Step(2);
  ASSERT_TRUE(gate->WaitUntilHeld());
  // These 20 frames are 0.4 s, still under the half second even with the two frames before them.
  // The next 10 bring the total past 0.6 s.
  Step(20);
  EXPECT_FALSE(panelNode.IsActiveSelf()) << "an import under half a second shows no bar";
  Step(10);
  ASSERT_TRUE(panelNode.IsActiveSelf());
  // The worker is still held, so nothing is unpacked and both caption and bar stand at zero.
  EXPECT_EQ(progress.percent->text, "Importing kit 0%");
  EXPECT_EQ(RectTransform::Of(fill).size.x, 0);

  LogCapture log;
  progress.cancel->Click();
  // The cancel is asked while the worker is held, so the import is still busy in this frame. That
  // is when the button has to be seen disabled.
  Step();
  EXPECT_FALSE(progress.cancel->IsInteractable()) << "a cancel is asked once";
  gate->Open();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (kits->Import().IsBusy() && std::chrono::steady_clock::now() < deadline) {
    engine->Step(0.02);
    std::this_thread::yield();
  }
  // One more frame lets the panel notice that the import has ended.
  Step();
  EXPECT_FALSE(panelNode.IsActiveSelf());
  EXPECT_TRUE(log.Has("Import kit: cancelled"));
  EXPECT_FALSE(kits->listKitUser.Contains("FromDevice1"));
  EXPECT_FALSE(store->Has("countKiTFromDevice"));
  // The share that made the archive says so; the cancelled import says nothing.
  EXPECT_EQ(Toasts(), std::vector<std::string>{"Kit shared"});
  EXPECT_EQ(folders(), before) << "no kit folder, no scratch, no unpack folder";
  // The share is rounded down, 99.9 becoming 99, so the caption does not claim 100% before the
  // work is complete.
  EXPECT_EQ(ImportProgressPanel::Caption(0.999), "Importing kit 99%");
}

TEST_F(KitImportTest, SingleFileShareAndShareFailures) {
  StartCatalogue();
  MakeUserKit();
  ItemKit& kit = User("UserKit_1");
  // No ".kit" file: nothing is shared.
  kit.ShareKit();
  EXPECT_TRUE(sheet->Requests().empty());

  WriteData("UserKit_1/UserKit_1.kit", "whole kit");
  kit.ShareKit();
  ASSERT_EQ(sheet->Requests().size(), 1u);
  // The file goes out as a copy in the share folder under a name made from the kit's, not under
  // its id.
  EXPECT_EQ(sheet->Requests()[0].filePath, dataDir + "/ShareKit/TablaPagi_Zorvanta.kit");
  EXPECT_EQ(ReadData("ShareKit/TablaPagi_Zorvanta.kit"), "whole kit");
  EXPECT_EQ(sheet->Requests()[0].text, "Name Kit : Tabla/Pagi\nAuthor : User");

  // A name longer than a file name may be is cut, at a character, to fit.
  std::string longName;
  for (int i = 0; i < 150; ++i) longName += "\xC3\xA9";  // 300 bytes of "é"
  kit.NameKit(longName);
  kits->ShareKit("UserKit_1");
  ASSERT_EQ(sheet->Requests().size(), 2u);
  const std::string shared = fs::path(sheet->Requests()[1].filePath).filename().string();
  EXPECT_LE(shared.size(), 255u);
  EXPECT_TRUE(shared.ends_with("_belvaro.zip")) << shared;
  EXPECT_TRUE(shared.starts_with("\xC3\xA9\xC3\xA9")) << shared;
  // The suffix takes 12 of the 255 bytes and leaves 243. Each character here has two bytes, so a
  // cut at the byte limit would split one; an even rest of at most 242 bytes, 121 characters,
  // shows a clean cut.
  EXPECT_EQ((shared.size() - std::string("_belvaro.zip").size()) % 2, 0u) << "no character cut in half";
  EXPECT_TRUE(Files::IsFile(sheet->Requests()[1].filePath));
  EXPECT_EQ(sheet->Requests()[1].text, "Name Kit : " + longName + "\nAuthor : User");
  // Puts the short name back before the failure cases.
  kit.NameKit("Tabla/Pagi");

  // A kit whose folder is gone: no archive, the share folder emptied, and the user told.
  LogCapture log;
  Log::SetQuiet(true);
  ASSERT_TRUE(Files::DeleteRecursive(dataDir + "/UserKit_1"));
  kits->ShareKit("UserKit_1");
  // An unknown id adds neither a request nor a toast: the single toast expected below covers both
  // calls.
  kits->ShareKit("NoSuchKit");
  Log::SetQuiet(false);
  EXPECT_EQ(sheet->Requests().size(), 2u);
  EXPECT_TRUE(log.Has(LogLevel::Error, "Share Kit UserKit_1"));
  // The copy made by the earlier single-file share is gone, so the folder is emptied even when the
  // new share fails.
  EXPECT_FALSE(DataExists("ShareKit/TablaPagi_Zorvanta.kit"));
  EXPECT_EQ(Toasts(), std::vector<std::string>{"The kit cannot be shared"});
}

// Other long work on the same bar: after its own half second, a caption
// with a share only when the work measures one (an unmeasured run sweeps a
// block that moves and claims no share), and CANCEL goes to that work.
TEST(ImportProgressPanelTest, OtherWorkShowsItsCaptionItsShareOnlyWhenMeasuredAndTakesItsCancel) {
  Engine engine{{.isHeadless = true}};
  Node& panelNode = engine.Screen().AddChild("ImportProgress");
  Node& fill = panelNode.AddChild("Fill");
  auto& progress = engine.Screen().AddChild("Progress").Add<ImportProgressPanel>();
  progress.panel = &panelNode;
  progress.fill = &RectTransform::Of(fill);
  progress.fullWidth = 800;
  progress.percent = &panelNode.Add<TextLabel>();
  progress.cancel = &panelNode.AddChild("btnCancelImport").Add<Button>();
  std::shared_ptr<ImportProgress> running;
  int cancels = 0;
  // A source is a getter for the running progress, a cancel action and a caption. The getter
  // returns null while nothing runs, which keeps the panel hidden in the frame below.
  progress.sources.push_back({[&running] { return running; }, [&cancels] { ++cancels; }, "Converting sound"});
  engine.Step(0.02);
  EXPECT_FALSE(panelNode.IsActiveSelf());

  running = std::make_shared<ImportProgress>();
  running->isMeasured = false;
  running->fraction = 0.42;  // not a share anybody measured
  // 20 frames of 0.02 s are 0.4 s, and the 10 after the check make it 0.6 s. The time counts from
  // when the progress appeared.
  for (int i = 0; i < 20; ++i) engine.Step(0.02);
  EXPECT_FALSE(panelNode.IsActiveSelf()) << "work under half a second shows no bar";
  for (int i = 0; i < 10; ++i) engine.Step(0.02);
  ASSERT_TRUE(panelNode.IsActiveSelf());
  EXPECT_EQ(progress.percent->text, "Converting sound");
  // The unmeasured block is a quarter of the full width, 800 / 4 = 200. Its left edge may
  // therefore move between 0 and 800 - 200 = 600, the limits checked below.
  EXPECT_EQ(RectTransform::Of(fill).size.x, 200);
  const float at = RectTransform::Of(fill).localPosition.x;
  for (int i = 0; i < 10; ++i) engine.Step(0.02);
  EXPECT_NE(RectTransform::Of(fill).localPosition.x, at) << "the block moves";
  EXPECT_GE(RectTransform::Of(fill).localPosition.x, 0);
  EXPECT_LE(RectTransform::Of(fill).localPosition.x, 600);

  // Once measured, the same fraction counts: 0.42 * 800 = 336, with the bar back at the left edge
  // and the percentage in the caption.
  running->isMeasured = true;
  engine.Step(0.02);
  EXPECT_EQ(progress.percent->text, "Converting sound 42%");
  EXPECT_FLOAT_EQ(RectTransform::Of(fill).size.x, 336);
  EXPECT_EQ(RectTransform::Of(fill).localPosition.x, 0);

  progress.cancel->Click();
  // The cancel reaches the source within the click itself, with no frame in between.
  EXPECT_EQ(cancels, 1);
  running.reset();
  engine.Step(0.02);
  EXPECT_FALSE(panelNode.IsActiveSelf());
}

}  // namespace
}  // namespace dp
