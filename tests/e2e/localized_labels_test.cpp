// The real program on a system whose language is Indonesian: the captions of
// the screens that are terms of the localization table are drawn translated,
// the others and the data (kit names) as written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "e2e/program_fixture.h"

namespace dp {
namespace {

// The language is chosen through the environment that the started program inherits, so it has to
// be set before Run and put back for later tests in the same process.
class LocalizedLabelsTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // The value is copied, because the pointer from getenv may no longer be valid once setenv has
    // run.
    if (const char* old = std::getenv("LC_ALL")) saved_ = old;
    ::setenv("LC_ALL", "id_ID.UTF-8", 1);
  }
  void TearDown() override {
    // An empty optional means the variable was not set at all, which differs from set but empty,
    // so it is removed instead.
    if (saved_) {
      ::setenv("LC_ALL", saved_->c_str(), 1);
    } else {
      ::unsetenv("LC_ALL");
    }
    ProgramTest::TearDown();
  }
  std::optional<std::string> saved_;
};

// Path → what is drawn ("shown" when it differs from the text).
void Collect(const nlohmann::json& node, std::map<std::string, std::string>& drawn) {
  // A node without text is left out of the map, but its children are still visited.
  if (node.contains("text")) drawn[node.value("path", "")] = node.value("shown", node.value("text", ""));
  if (node.contains("children"))
    for (const auto& child : node["children"]) Collect(child, drawn);
}

TEST_F(LocalizedLabelsTest, OnAnIndonesianSystemTheCaptionsThatAreTermsAreDrawnInIndonesian) {
  const std::string dialog = "KitDialog/Panel/Inner/";
  std::string script = "wait 6\ntap TopBar/btnKits\nwait 0.5\n";
  // Four taps dismiss the tutorial bubbles of a first opening.
  for (int bubble = 0; bubble < 4; ++bubble) script += "tap " + dialog + "InfoKitParent\n";
  script += "wait 0.5\nscreenshot " + Path("kits.png") + "\ndump " + Path("kits.json") + "\n";
  const Outcome outcome = Run("--start-screen SplashLoader --script '" + WriteScript(script) + "'");
  ASSERT_EQ(outcome.code, 0) << outcome.output;
  // Checked apart from the captions, so a language that was not recognised is told from a missing
  // translation.
  EXPECT_NE(outcome.output.find("Lang Indonesian"), std::string::npos) << outcome.output;

  std::ifstream in(Path("kits.json"));
  const auto dump = nlohmann::json::parse(in, nullptr, false);
  ASSERT_FALSE(dump.is_discarded());
  std::map<std::string, std::string> drawn;
  Collect(dump["screen"], drawn);
  const std::string row = dialog + "UserList/Content/DefaultKit/";
  // "HAPUS" and "BAGIKAN" must be translated, while "IMPORT" and the kit name "Belvaro" must stay
  // as written.
  const std::map<std::string, std::string> expected = {
      {"TopBar/btnKits/Label", "KIT"},
      {dialog + "btnUserKits/Label", "KIT SAYA"},
      {dialog + "btnNewKit/Label", "+ KIT BARU"},
      {row + "Share/Label", "BAGIKAN"},
      {row + "Delete/Label", "HAPUS"},
      {"TopBar/btnEdit/Label", "EDIT"},
      {dialog + "btnImport/Label", "IMPORT"},
      {row + "Title", "Belvaro"},
      {"TopBar/KitInfo/lblKitName", "Belvaro"},
  };
  for (const auto& [path, text] : expected) {
    const auto found = drawn.find(path);
    // A missing path ends the test before the iterator is used; a wrong caption is reported and
    // the loop goes on.
    ASSERT_NE(found, drawn.end()) << path;
    EXPECT_EQ(found->second, text) << path;
  }
}

}  // namespace
}  // namespace dp
