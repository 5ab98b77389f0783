// No take is lost on the way out of the real program: SIGTERM, SIGINT (also
// in the window loop, where closing the window ends the run the same way) and
// the menu's EXIT in the middle of a take save it first, as STOP would. A
// take that cannot be written, on a full or a read-only disk, is said to be
// unsaved; it is kept, and the next STOP writes it once there is room.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "e2e/program_fixture.h"
#include "services/store/settings_store.h"

namespace dp {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A take of the default kit: REC, two pads, and then whatever ends it.
// A windowed start waits for the board as long as the window loop's tests do:
// a sanitized build takes more than 6 s to get there.
const std::string kTake =
    "wait 9\nexpect lblKitName text Belvaro\ntap btnRecord\nwait 0.4\ntap Groups/Pads1/a0\nwait 0.3\n"
    "tap Groups/Pads1/b2\nwait 0.2\n";

class TakeKeptTest : public ProgramTest {
 protected:
  ~TakeKeptTest() override {
    if (child_ > 0) {
      ::kill(child_, SIGKILL);
      ::waitpid(child_, nullptr, 0);
    }
  }

  // The program in a process of its own, its output in log: headless, or in
  // its window; prefix is a command that runs it (empty for none).
  void Start(const std::string& run, const std::string& script, bool isHeadless, const std::string& prefix = "") {
    log_ = Path(run + ".log");
    std::ofstream(Path(run + ".txt")) << script;
    std::string command = prefix + " '" + std::string(DRUMPADS_BINARY_DIR) + "/drumpads' " +
                          (isHeadless ? "--headless" : "--window 1280x720") + " --data-dir '" + Path(run) +
                          "' --settings '" + Path(run + ".sqlite3") + "' --start-screen SplashLoader --script '" +
                          Path(run + ".txt") + "' --mirror http://127.0.0.1:9/";
    child_ = ::fork();
    if (child_ == 0) {
      std::freopen(log_.c_str(), "w", stdout);
      std::freopen(log_.c_str(), "a", stderr);
      // exec all the way down: the program keeps this process's id.
      ::execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }

  // Real time: the program runs in a process of its own.
  bool WaitForLog(const std::string& line, Clock::duration limit = 60s) const {
    for (const auto end = Clock::now() + limit; Clock::now() < end; std::this_thread::sleep_for(10ms)) {
      if (ReadAll(log_).find(line) != std::string::npos) return true;
    }
    return false;
  }

  // The exit code, or -1 when the program has not ended within limit.
  int WaitForEnd(Clock::duration limit = 60s) {
    for (const auto end = Clock::now() + limit; Clock::now() < end; std::this_thread::sleep_for(10ms)) {
      int status = 0;
      if (::waitpid(child_, &status, WNOHANG) == child_) {
        child_ = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
    }
    return -1;
  }

  // The touches of a saved take, in order.
  static std::vector<std::string> Touches(const std::string& file) {
    const auto take = nlohmann::json::parse(ReadAll(file), nullptr, false);
    std::vector<std::string> touched;
    if (!take.is_object() || !take.contains("itemRecord")) return {"no take in " + file};
    for (const auto& event : take["itemRecord"])
      if (event.value("Play", false)) touched.push_back(event.value("idDrum", ""));
    return touched;
  }

  int Counter(const std::string& run) const {
    auto store = SettingsStore::Open(Path(run + ".sqlite3"));
    return store ? (*store)->GetInt("CounterRecorded", -1) : -2;
  }

  std::string log_;
  pid_t child_ = 0;
};

TEST_F(TakeKeptTest, ATakeIsSavedWhenTheProgramIsSignalledOrExitsMidTake) {
  struct Case {
    const char* run;
    int signal;  // 0: the menu's EXIT
    bool isHeadless;
  };
  for (const Case& c : {Case{"sigterm", SIGTERM, true}, Case{"sigint", SIGINT, true},
                        Case{"window_sigterm", SIGTERM, false}, Case{"exit", 0, true}}) {
    SCOPED_TRACE(c.run);
    if (c.signal != 0) {
      Start(c.run, kTake + "wait 100000\n", c.isHeadless);
      ASSERT_TRUE(WaitForLog("tap Groups/Pads1/b2 at")) << ReadAll(log_);
      ::kill(child_, c.signal);
      EXPECT_EQ(WaitForEnd(), 0) << ReadAll(log_);
    } else {
      // The run ends with the script: EXIT is its last step.
      Start(c.run, kTake + "tap TopBar/btnMenu\nwait 0.5\ntap MenuDialog/Panel/Inner/btnExit\n", c.isHeadless);
      EXPECT_EQ(WaitForEnd(), 0) << ReadAll(log_);
    }
    const std::string file = Path(std::string(c.run) + "/UserRecord/UserRecord_1.txt");
    ASSERT_TRUE(fs::exists(file)) << ReadAll(log_);
    EXPECT_EQ(Touches(file), (std::vector<std::string>{"PADS_1", "pads_1_a0", "pads_1_b2"}));
    EXPECT_NE(ReadAll(file).find("\"kitName\":\"Belvaro\""), std::string::npos) << ReadAll(file);
    EXPECT_EQ(Counter(c.run), 1);
  }
}

// The take's folder on a disk of its own, in a mount namespace of the
// program's own (as root or through a user namespace).
class TakeOnABadDiskTest : public TakeKeptTest {
 protected:
  void SetUp() override {
    TakeKeptTest::SetUp();
    if (RunCommand("unshare -rm sh -c 'mount -t tmpfs -o size=64k tmpfs /mnt' 2>&1").code != 0)
      GTEST_SKIP() << "no mount namespace here";
  }

  // The first start installs the content; the take's folder is then there to mount on.
  void Install(const std::string& run) {
    const Outcome installed =
        Run("--data-dir '" + Path(run) + "' --settings '" + Path(run + ".sqlite3") +
            "' --start-screen SplashLoader --script '" + WriteScript("wait 6\nexpect lblKitName text Belvaro\n") + "'");
    ASSERT_EQ(installed.code, 0) << installed.output;
    fs::create_directories(Path(run + "/UserRecord"));
  }
};

TEST_F(TakeOnABadDiskTest, AReadOnlyDiskSaysTheTakeWasNotSaved) {
  ASSERT_NO_FATAL_FAILURE(Install("ro"));
  const std::string folder = Path("ro/UserRecord");
  Start("ro", kTake + "tap btnStop\nwait 0.5\n", true,
        "unshare -rm sh -c 'mount --bind \"" + folder + "\" \"" + folder + "\" && mount -o remount,ro,bind \"" +
            folder + "\" \"" + folder + "\" && exec \"$0\" \"$@\"'");
  EXPECT_EQ(WaitForEnd(), 0) << ReadAll(log_);
  const std::string log = ReadAll(log_);
  EXPECT_NE(log.find("Toast: Record not saved!! Read-only file system"), std::string::npos) << log;
  EXPECT_EQ(log.find("Toast: Stop Recording.."), std::string::npos) << log;
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(TakeOnABadDiskTest, AFullDiskSaysTheTakeWasNotSavedAndTheNextStopSavesIt) {
  ASSERT_NO_FATAL_FAILURE(Install("full"));
  const std::string folder = Path("full/UserRecord");
  // In the window loop the script's waits are real time, so the room can be
  // made between the two takes.
  Start("full",
        kTake + "tap btnStop\nwait 4\ntap btnRecord\nwait 0.3\ntap Groups/Pads1/c4\nwait 0.3\ntap btnStop\nwait 4\n",
        false,
        "unshare -rm sh -c 'mount -t tmpfs -o size=64k tmpfs \"" + folder + "\" && (dd if=/dev/zero of=\"" + folder +
            "/filler\" bs=4k 2>/dev/null; true) && exec \"$0\" \"$@\"'");
  ASSERT_TRUE(WaitForLog("Toast: Record not saved!! No space left on device")) << ReadAll(log_);
  EXPECT_EQ(ReadAll(log_).find("Toast: Stop Recording.."), std::string::npos);
  // The user makes room; the program's disk is seen through its own root.
  const std::string seen = "/proc/" + std::to_string(child_) + "/root" + folder;
  ASSERT_TRUE(fs::remove(seen + "/filler")) << seen;
  ASSERT_TRUE(WaitForLog("Toast: Stop Recording..", 30s)) << ReadAll(log_);
  EXPECT_EQ(Touches(seen + "/UserRecord_1.txt"), (std::vector<std::string>{"PADS_1", "pads_1_a0", "pads_1_b2"}));
  EXPECT_EQ(Touches(seen + "/UserRecord_2.txt"), (std::vector<std::string>{"PADS_1", "pads_1_c4"}));
  EXPECT_EQ(WaitForEnd(), 0) << ReadAll(log_);
}

}  // namespace
}  // namespace dp
