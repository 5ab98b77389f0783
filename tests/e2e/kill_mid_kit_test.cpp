// The program killed (SIGKILL) at random moments of an import, a download,
// an export and a delete, then started normally: nothing of ours is left
// half done, and the kit list and the disk agree (every listed kit has a
// readable kit.txt and all its sounds, every kit folder on disk is listed).
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "board/json_data.h"
#include "board/pad.h"
#include "content_server/content_server.h"
#include "e2e/program_fixture.h"
#include "services/files/files.h"

namespace dp {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kKills = 4;
const std::string kDialog = "KitDialog/Panel/Inner";
const std::string kUserRows = kDialog + "/UserList/Content/";
const std::string kServerRows = kDialog + "/ServerList/Content/";
// How many server rows the kit dialog shows before its list is scrolled.
constexpr int kRowsInView = 3;
const std::string kPanel = "PlayDialog/Panel/Inner/";
// The app's own folders of the data folder: none of them is a kit.
const std::set<std::string> kOwnFolders = {"KitDefault", "sounds",   "Midis", "songs", "SongUser",
                                           "UserRecord", "ShareKit", "data",  "kit0"};

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string OpenKitsFirstTime() {
  std::string script = "tap TopBar/btnKits\nwait 0.5\n";
  for (int bubble = 0; bubble < 4; ++bubble) script += "tap " + kDialog + "/InfoKitParent\n";
  return script;
}

class KillMidKitTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    random_.seed(20270101u + static_cast<unsigned>(::getpid()));
  }

  // Runs the program with script and kills it once it
  // has logged marker and then a random delay of up to maxDelay has passed.
  // Returns whether the marker came.
  bool RunAndKill(const std::string& script, const std::string& marker, std::chrono::microseconds maxDelay,
                  const std::string& mirror = "") {
    const std::string scriptPath = WriteScript(script);
    int output[2];
    if (::pipe(output) != 0) return false;
    const std::string program = std::string(DRUMPADS_BINARY_DIR) + "/drumpads";
    const std::string data = Path("data");
    const std::string settings = Path("settings.sqlite3");
    const pid_t child = ::fork();
    if (child == 0) {
      ::dup2(output[1], STDOUT_FILENO);
      ::dup2(output[1], STDERR_FILENO);
      ::close(output[0]);
      ::close(output[1]);
      std::vector<const char*> args = {program.c_str(), "--headless",      "--data-dir",     data.c_str(),
                                       "--settings",    settings.c_str(),  "--start-screen", "SplashLoader",
                                       "--script",      scriptPath.c_str()};
      if (!mirror.empty()) {
        args.push_back("--mirror");
        args.push_back(mirror.c_str());
      }
      args.push_back(nullptr);
      ::execv(program.c_str(), const_cast<char* const*>(args.data()));
      ::_exit(127);
    }
    ::close(output[1]);
    std::string seen;
    bool hasMarker = false;
    const auto giveUp = std::chrono::steady_clock::now() + 30s;
    while (!hasMarker && std::chrono::steady_clock::now() < giveUp) {
      pollfd ready{output[0], POLLIN, 0};
      if (::poll(&ready, 1, 100) <= 0) continue;
      char buffer[4096];
      const ssize_t got = ::read(output[0], buffer, sizeof buffer);
      if (got <= 0) break;
      seen.append(buffer, static_cast<std::size_t>(got));
      hasMarker = seen.find(marker) != std::string::npos;
    }
    if (hasMarker) {
      // The moment of the kill is the point of the test: real time, not the engine's.
      std::uniform_int_distribution<long> delay(0, maxDelay.count());
      std::this_thread::sleep_for(std::chrono::microseconds(delay(random_)));
    }
    ::kill(child, SIGKILL);
    ::close(output[0]);
    ::waitpid(child, nullptr, 0);
    lastOutput_ = seen.size() > 6000 ? seen.substr(seen.size() - 6000) : seen;
    return hasMarker;
  }

  // A normal run through the installer, which sweeps what a killed run left.
  void Install(const std::string& script, const std::string& flags = "") {
    const Outcome outcome = Run("--start-screen SplashLoader " + flags + " --script '" + WriteScript(script) + "'");
    ASSERT_EQ(outcome.code, 0) << outcome.output;
  }

  // Work files and folders of ours, anywhere below the data folder.
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(Path("data"))) {
      const std::string name = entry.path().filename().string();
      for (const char* mark : {".tmp-", ".incoming-", ".unpack-", ".replaced-", ".mixing-", ".converting-",
                               ".deleting-", "temp.kit", "convert_pad_sound.wav"}) {
        if (name.find(mark) != std::string::npos) found.push_back(entry.path().string());
      }
      if (name == "KitFromDevice" && !fs::is_empty(entry.path())) found.push_back(entry.path().string());
    }
    return found;
  }

  std::vector<std::string> ListedFolders() const {
    std::vector<std::string> folders;
    auto list = nlohmann::json::parse(StoredText("ListKitUser"), nullptr, false);
    if (list.is_discarded() || !list.contains("kits")) return folders;
    for (const auto& kit : list["kits"]) folders.push_back(kit.value("path", ""));
    return folders;
  }

  // Every listed kit is whole: a kit document with every pad's sound beside
  // it. Every kit folder on disk is listed, or holds neither a document nor
  // a sound (a server kit's folder with its icon).
  void ExpectAConsistentList() const {
    const std::vector<std::string> listed = ListedFolders();
    for (const std::string& folder : listed) {
      SCOPED_TRACE(folder);
      auto document = JsonData::Parse(ReadAll(Path("data/" + folder + "/kit.txt")));
      ASSERT_TRUE(document && document->IsUsable()) << "a listed kit has a readable kit.txt";
      for (Pad pad : kAllPads) {
        const std::string name(PadName(pad));
        if (document->pads_1 && document->pads_1->At(pad)) {
          EXPECT_TRUE(fs::is_regular_file(Path("data/" + folder + "/pads_1_" + name + ".wav"))) << name;
        }
        if (document->pads_2 && document->pads_2->At(pad)) {
          EXPECT_TRUE(fs::is_regular_file(Path("data/" + folder + "/pads_2_" + name + ".wav"))) << name;
        }
      }
    }
    for (const auto& entry : fs::directory_iterator(Path("data"))) {
      const std::string name = entry.path().filename().string();
      if (!entry.is_directory() || name.starts_with(".") || kOwnFolders.contains(name)) continue;
      if (std::find(listed.begin(), listed.end(), name) != listed.end()) continue;
      bool hasKitFiles = false;
      for (const auto& file : fs::directory_iterator(entry.path())) {
        hasKitFiles = hasKitFiles || file.path().extension() == ".wav" || file.path().filename() == "kit.txt";
      }
      EXPECT_FALSE(hasKitFiles) << name << " is a kit folder, or half of one, that is not listed";
    }
  }

  void ExpectAStartLeavesNothing() {
    Install("wait 3\n");
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
    ExpectAConsistentList();
  }

  std::mt19937 random_;
  std::string lastOutput_;  // the end of what the last killed run wrote
};

TEST_F(KillMidKitTest, AKilledImportLeavesNothingAfterAStart) {
  const std::string archive = Path("shared.zip");
  Install("wait 6\n" + OpenKitsFirstTime() + "share " + archive + "\ntap " + kUserRows +
          "DefaultKit/Share\nwait 0.5\n");
  ASSERT_TRUE(fs::exists(archive));
  std::string imports = "wait 3\ntap TopBar/btnKits\nwait 0.3\n";
  for (int i = 0; i < 4; ++i) imports += "pick " + archive + "\ntap " + kDialog + "/btnImport\nwait 0.2\n";
  int halfDone = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    ASSERT_TRUE(RunAndKill(imports, "Import kit ", 150ms)) << "kill " << kill << "\n" << lastOutput_;
    halfDone += Leftovers().empty() ? 0 : 1;
  }
  RecordProperty("kills_that_left_work_files", halfDone);
  ExpectAStartLeavesNothing();
}

TEST_F(KillMidKitTest, AKilledDownloadLeavesNothingAfterAStart) {
  auto server = content::ContentServer::Start(std::string(DRUMPADS_BINARY_DIR) + "/server", 0);
  ASSERT_TRUE(server) << server.error().message;
  const std::string mirror = (*server)->Origin();
  auto list = nlohmann::json::parse(
      ReadAll(std::string(DRUMPADS_BINARY_DIR) + "/server/midis/kits/pads/Data_Kits_Tovrin2.txt"));
  Install("wait 6\n" + OpenKitsFirstTime(), "--mirror " + mirror);
  int halfDone = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    // A kit that is there (listed, or found on disk at the start) shows no
    // "Download" any more.
    std::string downloads = "wait 3\ntap TopBar/btnKits\nwait 0.3\ntap " + kDialog + "/btnServerKits\nwait 0.5\n";
    // Only the first rows are in view: a tap on a row out of view does
    // nothing, so the list is dragged up before the later rows are tapped.
    int left = 0;
    int row = 0;
    bool dragged = false;
    for (const auto& kit : list["kits"]) {
      const std::string id = kit["id"].get<std::string>();
      if (fs::exists(Path("data/" + kit["path"].get<std::string>() + "/kit.txt"))) {
        ++row;
        continue;
      }
      if (row >= kRowsInView && !dragged) {
        downloads += "drag " + kDialog + "/ServerList 0 -700\nwait 0.3\n";
        dragged = true;
      }
      downloads += "tap " + kServerRows + id + "/Download\nwait 0.3\n";
      ++left;
      ++row;
    }
    if (left == 0) break;
    ASSERT_TRUE(RunAndKill(downloads, "Download kit : ", 200ms, mirror)) << "kill " << kill << "\n" << lastOutput_;
    halfDone += Leftovers().empty() ? 0 : 1;
  }
  RecordProperty("kills_that_left_work_files", halfDone);
  ExpectAStartLeavesNothing();
}

TEST_F(KillMidKitTest, AKilledExportLeavesNothingAfterAStart) {
  Install("wait 6\ntap TopBar/btnRecord\nwait 0.1\ntap Groups/Pads1/a0\nwait 0.3\ntap TopBar/btnStop\nwait 0.5\n");
  // A long take: a strike ten minutes in makes a mix of some 50 MB, so a
  // kill lands in its writing.
  const std::string take = Path("data/UserRecord/UserRecord_1.txt");
  auto record = nlohmann::ordered_json::parse(ReadAll(take));
  record["timeLength"] = 601.0;
  record["itemRecord"].push_back({{"time", 600.0}, {"idDrum", "pads_1_a0"}, {"isLoop", false}, {"Play", true}});
  ASSERT_TRUE(Files::WriteText(take, record.dump()));
  const std::string exports = "wait 3\ntap TopBar/btnPlay\nwait 0.5\ntap " + kPanel + "TAB left/Recorded\nwait 0.5\n" +
                              "share " + Path("saved.wav") + "\ntap " + kPanel +
                              "TabRecord/RecordList/Content/UserRecord_1/Share\nwait 5\n";
  int halfDone = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    ASSERT_TRUE(RunAndKill(exports, "amix=", 400ms)) << "kill " << kill << "\n" << lastOutput_;
    halfDone += Leftovers().empty() ? 0 : 1;
  }
  RecordProperty("kills_that_left_work_files", halfDone);
  ExpectAStartLeavesNothing();
}

TEST_F(KillMidKitTest, AKilledDeleteIsUndoneOrFinishedAtTheNextStart) {
  const std::string archive = Path("shared.zip");
  std::string setup =
      "wait 6\n" + OpenKitsFirstTime() + "share " + archive + "\ntap " + kUserRows + "DefaultKit/Share\nwait 0.5\n";
  for (int i = 0; i < 8; ++i) setup += "pick " + archive + "\ntap " + kDialog + "/btnImport\nwait 0.3\n";
  Install(setup);
  ASSERT_EQ(ListedFolders().size(), 8u);
  int halfDone = 0;
  int killed = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    // A kit whose delete was finished before the list was saved is no row.
    std::vector<std::string> listed;
    for (const std::string& id : ListedFolders()) {
      if (fs::exists(Path("data/" + id + "/kit.txt"))) listed.push_back(id);
    }
    if (listed.size() < 2) break;
    std::string deletes = "wait 3\ntap TopBar/btnKits\nwait 0.3\n";
    for (const std::string& id : listed) {
      deletes += "tap " + kUserRows + id + "/Delete\ntap " + kDialog + "/ConfirmDelete/Box/Inner/btnConfirmDelete\n";
    }
    ASSERT_TRUE(RunAndKill(deletes, "Delete Kit ", 10ms)) << "kill " << kill << "\n" << lastOutput_;
    halfDone += Leftovers().empty() ? 0 : 1;
    ++killed;
  }
  EXPECT_GE(killed, 2);
  RecordProperty("kills_that_left_work_files", halfDone);
  ExpectAStartLeavesNothing();
}

}  // namespace
}  // namespace dp
