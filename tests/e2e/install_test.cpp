// The program installed into a prefix, as `cmake --install` puts it there: it
// starts from there, finds its content under the prefix and keeps its data in
// the XDG folders; the menu entry and its icon are where a desktop looks.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "e2e/program_fixture.h"

namespace dp {
namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

Outcome Shell(const std::string& command) { return RunCommand(command + " 2>&1"); }

class InstallTest : public ProgramTest {};

TEST_F(InstallTest, TheInstalledProgramStartsFromItsPrefix) {
  // A blank in the prefix, as in a home folder's "My Programs".
  const std::string prefix = Path("my prefix");
  const Outcome installed =
      Shell(std::string("'") + DRUMPADS_CMAKE + "' --install '" + DRUMPADS_BINARY_DIR + "' --prefix '" + prefix + "'");
  ASSERT_EQ(installed.code, 0) << installed.output;

  const std::string entry = Slurp(prefix + "/share/applications/org.drumpads.drumpads.desktop");
  EXPECT_NE(entry.find("[Desktop Entry]\nType=Application\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nExec=\"" + prefix + "/bin/drumpads\"\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nIcon=drumpads\n"), std::string::npos) << entry;
  EXPECT_TRUE(Slurp(prefix + "/share/icons/hicolor/256x256/apps/drumpads.png").starts_with("\x89PNG"));
  EXPECT_FALSE(std::filesystem::exists(prefix + "/share/drumpads/content/desktop"));
  // The software centres read the installed tree as a whole: the description
  // must name the entry that is there and the icon it uses.
  const Outcome tree = Shell("appstreamcli validate-tree --no-net '" + prefix + "'");
  EXPECT_EQ(tree.code, 0) << tree.output;

  // No flag points anywhere: the XDG folders and the prefix are all it has.
  const std::string script = WriteScript("wait 6\nexpect lblKitName text Belvaro\nmidi on 36 100\nwait 0.1\n");
  const Outcome run = Shell("cd '" + Path("") + "' && env -i HOME='" + Path("home") + "' XDG_DATA_HOME='" +
                            Path("xdg_data") + "' XDG_CONFIG_HOME='" + Path("xdg_config") +
                            "' SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=detect_leaks=0 '" + prefix +
                            "/bin/drumpads' --headless --script '" + script + "'");
  ASSERT_EQ(run.code, 0) << run.output;
  EXPECT_NE(run.output.find("content " + prefix + "/bin/../share/drumpads/content"), std::string::npos) << run.output;
  // The content tree installed with it is its mirror.
  EXPECT_TRUE(std::filesystem::exists(prefix + "/share/drumpads/server/midis/kits/pads/Data_Kits_Tovrin2.txt"));
  EXPECT_NE(run.output.find("Mirror: the content tree shipped at " + prefix + "/share/drumpads/server\n"),
            std::string::npos)
      << run.output;
  EXPECT_TRUE(std::filesystem::exists(Path("xdg_data") + "/drumpads/KitDefault/kit.txt"));
  EXPECT_TRUE(std::filesystem::exists(Path("xdg_config") + "/drumpads/settings.sqlite3"));
  EXPECT_TRUE(std::filesystem::exists(Path("xdg_config") + "/drumpads/midi_map.txt"));
}

}  // namespace
}  // namespace dp
