// The first start installs the packaged content, later starts copy only what
// is missing: run the real program twice on one data folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "e2e/program_fixture.h"
#include "services/store/settings_store.h"

namespace dp {
namespace {

namespace fs = std::filesystem;

// Runs the program twice on one data folder and checks what each run leaves there. The first run's
// script dumps the screen five times, and TextOf searches a dump depth first for the first
// non-empty text under the wanted name, or returns an empty string. The install list tells which
// files to expect. Between the runs one file is removed and one rewritten; write times and
// contents then show what the second run touched.
std::string TextOf(const nlohmann::json& node, const std::string& name) {
  if (node.value("name", "") == name) return node.value("text", "");
  for (const auto& child : node.value("children", nlohmann::json::array())) {
    if (auto text = TextOf(child, name); !text.empty()) return text;
  }
  return "";
}

// The dest paths are relative to the data folder; an entry without one throws.
std::vector<std::string> InstalledFiles() {
  std::ifstream in(std::string(DRUMPADS_BINARY_DIR) + "/content/install_list.json");
  std::vector<std::string> dests;
  for (const auto& entry : nlohmann::json::parse(in)) dests.push_back(entry.at("dest").get<std::string>());
  return dests;
}

class FirstStartTest : public ProgramTest {
 protected:
  nlohmann::json Dump(const std::string& name) const {
    std::ifstream in(Path(name));
    return nlohmann::json::parse(in, nullptr, false);
  }
  // Throws when a listed file is missing, so the caller leaves out the one it has deleted.
  std::map<std::string, fs::file_time_type> Stamps(const std::vector<std::string>& files) const {
    std::map<std::string, fs::file_time_type> stamps;
    for (const auto& file : files) stamps[file] = fs::last_write_time(Path("data/" + file));
    return stamps;
  }
  // -2 means the store did not open, -1 that the key is absent, so a failed check tells the two
  // apart.
  int StoredInt(const std::string& key) const {
    auto store = SettingsStore::Open(Path("settings.sqlite3"));
    return store ? (*store)->GetInt(key, -1) : -2;
  }
};

TEST_F(FirstStartTest, InstallsEverythingOnceThenOnlyWhatIsMissing) {
  const std::vector<std::string> files = InstalledFiles();
  ASSERT_GT(files.size(), 30u);

  std::string first;
  // Snapshots about 0.3, 0.6, 0.9, 1.2 and 1.5 s into the script.
  for (int i = 0; i < 5; ++i) first += "wait 0.3\ndump " + Path("progress" + std::to_string(i) + ".json") + "\n";
  first += "wait 6\nexpect lblKitName text Belvaro\n";
  const Outcome installed = Run("--start-screen SplashLoader --script '" + WriteScript(first) + "'");
  ASSERT_EQ(installed.code, 0) << installed.output;

  // The progress text moves while the files are copied.
  std::vector<int> percents;
  for (int i = 0; i < 5; ++i) {
    const std::string text = TextOf(Dump("progress" + std::to_string(i) + ".json")["screen"], "txtProgress");
    // The prefix is 12 characters long, so substr(12) starts at the number: "Loading ... 40" gives
    // 40.
    ASSERT_EQ(text.rfind("Loading ... ", 0), 0u) << text;
    percents.push_back(std::stoi(text.substr(12)));
  }
  // Equal readings in a row are allowed, but the last must exceed the first.
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  EXPECT_LT(percents.front(), percents.back());
  for (const auto& file : files) EXPECT_TRUE(fs::is_regular_file(Path("data/" + file))) << file;
  EXPECT_EQ(StoredInt("IsDoneAndCopyingZip"), 2);
  EXPECT_EQ(StoredInt("AppShowGameOpen"), 1);

  // A deleted file comes back; a file the user changed and every other file
  // are left as they are.
  const std::string lost = "KitDefault/pads_1_a0.wav";
  const std::string changed = "KitDefault/kit.txt";
  fs::remove(Path("data/" + lost));
  const std::string mine = R"({"id":"DefaultKit","name":"Mine","pads_1":{}})";
  std::ofstream(Path("data/" + changed)) << mine;
  std::vector<std::string> others;
  for (const auto& file : files) {
    if (file != lost) others.push_back(file);
  }
  // Taken after kit.txt is rewritten, so its new time is the one that must survive.
  const auto before = Stamps(others);

  const Outcome again =
      Run("--start-screen SplashLoader --script '" + WriteScript("wait 6\nexpect lblKitName text Belvaro\n") + "'");
  ASSERT_EQ(again.code, 0) << again.output;
  EXPECT_TRUE(fs::is_regular_file(Path("data/" + lost)));
  EXPECT_EQ(Stamps(others), before);
  std::ifstream kept(Path("data/" + changed));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), mine);
  EXPECT_EQ(StoredInt("AppShowGameOpen"), 2);
}

}  // namespace
}  // namespace dp
