// The program killed at random moments of a first install, and a kit
// document killed at random moments of its save, then started normally: the
// install is complete and valid, the user's change is kept, and no
// half-written file is left.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "board/json_data.h"
#include "e2e/program_fixture.h"
#include "services/files/files.h"
#include "services/store/settings_store.h"

namespace dp {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kKills = 20;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class KillAtRandomTest : public ProgramTest {
 protected:
  // Starts the program on the installer screen and kills it after delay.
  void StartAndKill(std::chrono::microseconds delay) const {
    const std::string program = std::string(DRUMPADS_BINARY_DIR) + "/drumpads";
    const pid_t child = ::fork();
    if (child == 0) {
      const std::string data = Path("data");
      const std::string settings = Path("settings.sqlite3");
      std::freopen("/dev/null", "w", stdout);
      std::freopen("/dev/null", "w", stderr);
      ::execl(program.c_str(), program.c_str(), "--headless", "--data-dir", data.c_str(), "--settings",
              settings.c_str(), "--start-screen", "SplashLoader", "--seconds", "30", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // The moment of the kill is the point of the test: real time, not the engine's.
    std::this_thread::sleep_for(delay);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
  }

  std::vector<std::string> Temporaries() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(Path("data"))) {
      const std::string name = entry.path().filename().string();
      if (name.find(".tmp-") != std::string::npos) found.push_back(entry.path().string());
    }
    return found;
  }

  void StartNormally() const {
    const Outcome started =
        Run("--start-screen SplashLoader --script '" + WriteScript("wait 6\nexpect lblKitName text Belvaro\n") + "'");
    ASSERT_EQ(started.code, 0) << started.output;
  }

  void ExpectACompleteInstall(bool kitDocumentIsTheUsers = false) const {
    const std::string content = std::string(DRUMPADS_BINARY_DIR) + "/content/";
    std::ifstream in(content + "install_list.json");
    for (const auto& entry : nlohmann::json::parse(in)) {
      const std::string dest = entry.at("dest").get<std::string>();
      if (dest == "KitDefault/kit.txt" && kitDocumentIsTheUsers) continue;
      EXPECT_EQ(ReadAll(Path("data/" + dest)), ReadAll(content + entry.at("source").get<std::string>())) << dest;
    }
    auto store = SettingsStore::Open(Path("settings.sqlite3"));
    ASSERT_TRUE(store) << store.error().message;
    EXPECT_EQ((*store)->GetInt("IsDoneAndCopyingZip", -1), 2);
  }
};

TEST_F(KillAtRandomTest, AKilledFirstInstallAndAKilledKitSaveEndWholeAfterANormalStart) {
  std::mt19937 random(20261223);
  std::uniform_int_distribution<int> installMoment(5'000, 700'000);  // microseconds: the install takes about 0.5 s
  for (int kill = 0; kill < kKills; ++kill) StartAndKill(std::chrono::microseconds(installMoment(random)));
  StartNormally();
  ExpectACompleteInstall();
  EXPECT_EQ(Temporaries(), std::vector<std::string>{});
  const std::string document = Path("data/KitDefault/kit.txt");
  auto installed = JsonData::Parse(ReadAll(document));
  ASSERT_TRUE(installed && installed->IsUsable());

  // The user saves the kit again and again; the saver is killed at a random
  // moment after its first save has landed (however slow the machine is),
  // somewhere in one of the saves that follow.
  std::uniform_int_distribution<int> saveMoment(0, 3'000);
  int saved = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    int landed[2];
    ASSERT_EQ(::pipe(landed), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(landed[0]);
      JsonData edited = *installed;
      for (int save = 0;; ++save) {
        edited.name = "Mine " + std::to_string(kill) + "." + std::to_string(save);
        if (!Files::WriteText(document, edited.ToJson())) ::_exit(1);
        if (save == 0) {
          const char done = 's';
          [[maybe_unused]] ssize_t written = ::write(landed[1], &done, 1);
          ::close(landed[1]);
        }
      }
    }
    ::close(landed[1]);
    char done = 0;
    const bool hasLanded = ::read(landed[0], &done, 1) == 1;
    ::close(landed[0]);
    ASSERT_TRUE(hasLanded) << "the saver ended before its first save, at kill " << kill;
    std::this_thread::sleep_for(std::chrono::microseconds(saveMoment(random)));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    auto now = JsonData::Parse(ReadAll(document));
    ASSERT_TRUE(now) << "the document is always whole, after kill " << kill;
    if (now->name.starts_with("Mine " + std::to_string(kill) + ".")) ++saved;
  }
  EXPECT_EQ(saved, kKills) << "a landed save was lost";
  const std::string lastSaved = ReadAll(document);
  RecordProperty("half_written_files_before_the_start", static_cast<int>(Temporaries().size()));

  StartNormally();
  EXPECT_EQ(ReadAll(document), lastSaved) << "the user's change is kept";
  ExpectACompleteInstall(true);
  EXPECT_EQ(Temporaries(), std::vector<std::string>{});
}

}  // namespace
}  // namespace dp
