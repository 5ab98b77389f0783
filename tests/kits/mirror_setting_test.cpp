/*
 * Checks which source of content server addresses wins (command line, stored setting or shipped
 * folder) and what happens to a setting that can't be used. Both tests walk a table of cases,
 * write the setting into a real store file, resolve it and compare the outcome. The first test
 * also applies each choice to the process-wide mirror list, which TearDown resets.
 */
#include "kits/mirror_setting.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <unistd.h>

#include "kits/content_mirrors.h"
#include "services/log/log.h"
#include "services/store/settings_store.h"

namespace dp {
namespace {

class MirrorSettingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both tests of a process use this same path in turn, so the file is removed before and after
    // each; a Mirror value left behind would otherwise reach the next test.
    path_ = std::filesystem::temp_directory_path() / ("mirror_setting_" + std::to_string(::getpid()) + ".sqlite3");
    std::filesystem::remove(path_);
    store_ = std::move(SettingsStore::Open(path_.string()).value());
  }
  void TearDown() override {
    ContentMirrors::Reset();
    // The store is closed before its file is deleted.
    store_.reset();
    std::filesystem::remove(path_);
  }
  std::filesystem::path path_;
  std::unique_ptr<SettingsStore> store_;
};

TEST_F(MirrorSettingTest, TheCommandLineComesFirstThenTheSettingThenTheShippedTree) {
  const std::string tree = "/opt/drumpads/share/drumpads/server";
  // commandLine and setting are the inputs of a case; source, roots and isOverridden are what is
  // expected of them.
  struct Case {
    const char* what;
    std::vector<std::string> commandLine;
    std::function<void(SettingsStore&)> setting;
    MirrorSetting::Source source;
    std::vector<std::string> roots;
    bool isOverridden;
  };
  const std::vector<Case> cases = {
      {"nothing set", {}, [](SettingsStore&) {}, MirrorSetting::Source::ShippedTree, {"file://" + tree + "/"}, false},
      {"the setting",
       {},
       [](SettingsStore& s) { s.SetText("Mirror", "https://cdn.example/drumpads/"); },
       MirrorSetting::Source::Setting,
       {"https://cdn.example/drumpads/"},
       false},
      {"two mirrors in the setting",
       {},
       [](SettingsStore& s) { s.SetText("Mirror", "  https://a.example/  http://b.example/x\n"); },
       MirrorSetting::Source::Setting,
       {"https://a.example/", "http://b.example/x"},
       false},
      {"--mirror over the setting",
       {"http://127.0.0.1:9/"},
       [](SettingsStore& s) { s.SetText("Mirror", "https://cdn.example/"); },
       MirrorSetting::Source::CommandLine,
       {"http://127.0.0.1:9/"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The store outlives the single case, so each one starts without the value the case before it
    // wrote.
    store_->Delete("Mirror");
    c.setting(*store_);
    const MirrorSetting chosen = MirrorSetting::Resolve(c.commandLine, *store_, tree);
    EXPECT_EQ(chosen.source, c.source);
    EXPECT_EQ(chosen.roots, c.roots);
    chosen.Apply();
    EXPECT_EQ(ContentMirrors::IsOverridden(), c.isOverridden);
    // Applied roots are expected to end in a slash, so one is added here if the case's address
    // lacks it.
    std::string first = c.roots.front();
    if (first.back() != '/') first += '/';
    EXPECT_EQ(ContentMirrors::Roots().front(), first);
  }
  // The last case left its setting in the store, and that would win over the shipped tree.
  store_->Delete("Mirror");
  const MirrorSetting shipped = MirrorSetting::Resolve({}, *store_, tree);
  EXPECT_EQ(shipped.LocalFolders(), std::vector<std::string>{tree}) << "the web client may read the tree";
  // With no setting and an empty tree path, the choice falls through to the built-in source.
  EXPECT_EQ(MirrorSetting::Resolve({}, *store_, "").source, MirrorSetting::Source::BuiltIn);
}

TEST_F(MirrorSettingTest, ABadSettingIsRefusedWithALogLineAndLeftInTheStore) {
  const std::string tree = "/srv/tree";
  struct Case {
    const char* what;
    std::function<void(SettingsStore&)> setting;
    const char* logged;
  };
  const std::vector<Case> cases = {
      {"another scheme", [](SettingsStore& s) { s.SetText("Mirror", "ftp://old.example/"); }, "ftp://old.example/"},
      {"a bare word", [](SettingsStore& s) { s.SetText("Mirror", "cdn.example"); }, "\"cdn.example\""},
      {"a scheme alone", [](SettingsStore& s) { s.SetText("Mirror", "https://"); }, "\"https://\""},
      {"blank", [](SettingsStore& s) { s.SetText("Mirror", "  "); }, "is empty"},
      {"three mirrors",
       [](SettingsStore& s) { s.SetText("Mirror", "http://a.example/ http://b.example/ http://c.example/"); },
       "names 3 addresses"},
      {"a number", [](SettingsStore& s) { s.SetInt("Mirror", 8631); }, "is not a text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.setting(*store_);
    // The value has to be in the file before the second store below opens it; one held only in
    // memory might not be seen there.
    ASSERT_TRUE(store_->Flush());
    // A capture for each case keeps a warning from an earlier case from satisfying this one's
    // checks.
    LogCapture log;
    const MirrorSetting chosen = MirrorSetting::Resolve({}, *store_, tree);
    // A refused setting counts as not set: the next source is taken and Resolve still gives a
    // usable choice.
    EXPECT_EQ(chosen.source, MirrorSetting::Source::ShippedTree);
    EXPECT_TRUE(log.Has(LogLevel::Warning, "Setting Mirror in " + path_.string() + " refused: it")) << c.what;
    // The line above checks the wording shared by all refusals, this one the reason that belongs
    // to the case.
    EXPECT_TRUE(log.Has(LogLevel::Warning, c.logged)) << c.what;
    auto reopened = SettingsStore::Open(path_.string());
    ASSERT_TRUE(reopened);
    EXPECT_TRUE((*reopened)->Has("Mirror")) << "the user's value is kept to be mended";
  }
}

}  // namespace
}  // namespace dp
