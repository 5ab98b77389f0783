// The app shell as a player meets it: the back key opens the menu, the
// volume settings keep what they are set to, and EXIT ends the program.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "e2e/program_fixture.h"
#include "services/device/app_version.h"
#include "services/store/settings_store.h"

namespace dp {
namespace {

class AppShellTest : public ProgramTest {
 protected:
  float StoredFloat(const std::string& key) const {
    auto store = SettingsStore::Open(Path("settings.sqlite3"));
    return store ? (*store)->GetFloat(key, -1) : -2;
  }
};

TEST_F(AppShellTest, TheBackKeyOpensTheMenuWhoseExitEndsTheRunWithTheSettingsSaved) {
  std::ostringstream script;
  script << "wait 6\n"
         << "key Escape\nwait 0.5\n"
         << "expect MenuDialog active true\n"
         << "expect MenuDialog/Panel/Inner/txtVersion text Version " << kAppVersion << "\n"
         << "tap MenuDialog/Panel/Inner/btnVolume\nwait 0.5\n"
         << "expect MenuDialog active false\n"
         // The middle of the drum slider is half volume.
         << "tap VolumeDialog/Panel/Inner/VolumeDrum\n"
         << "expect VolumeDialog/Panel/Inner/VolumeDrum value 0.5\n"
         << "wait 0.1\n"
         << "key Escape\nwait 0.5\n"
         << "expect VolumeDialog active false\n"
         << "tap TopBar/btnMenu\nwait 0.5\n"
         << "tap MenuDialog/Panel/Inner/btnExit\n";
  // Without EXIT this run would go on for ten minutes of engine time.
  const Outcome outcome = Run("--start-screen SplashLoader --seconds 600 --script '" + WriteScript(script.str()) + "'");
  ASSERT_EQ(outcome.code, 0) << outcome.output;
  EXPECT_NE(outcome.output.find("On BackPressed"), std::string::npos);
  EXPECT_FLOAT_EQ(StoredFloat("VolumeDrum"), 0.5f);
  EXPECT_FLOAT_EQ(StoredFloat("VolumeMusic"), -1);
}

TEST_F(AppShellTest, AScriptThatGoesOnAfterExitFails) {
  const Outcome outcome = Run("--start-screen SplashLoader --script '" +
                              WriteScript("wait 6\ntap TopBar/btnMenu\nwait 0.5\n"
                                          "tap MenuDialog/Panel/Inner/btnExit\nwait 5\n") +
                              "'");
  EXPECT_EQ(outcome.code, 1) << outcome.output;
  EXPECT_NE(outcome.output.find("the program quit before the script ended"), std::string::npos) << outcome.output;
}

}  // namespace
}  // namespace dp
