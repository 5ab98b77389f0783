// The pad edit dialog writes what it shows to the pad it was opened for, even
// when a MIDI note strikes another pad (which selects that one) while it is
// up; the keyboard's pad keys are the dialog's while it is up.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "e2e/program_fixture.h"

namespace dp {
namespace {

class PadDialogPadTest : public ProgramTest {};

TEST_F(PadDialogPadTest, AnotherPadStruckWhileTheDialogIsUpKeepsItsOwnValues) {
  const std::string pad = "PadEditDialog/Panel/Inner/";
  const std::string script =
      "wait 8\ntap TopBar/btnEdit\nwait 0.5\nkey 1\nwait 0.5\ntap " + pad + "InputLabel\ntype X\ntap " + pad +
      "PanelRight/PadsImage/Skin8\nkey 2\nmidi on 55 100\nwait 0.1\nmidi off 55\nkey Escape\nwait 1\n";
  const Outcome outcome = Run("--start-screen SplashLoader --script '" + WriteScript(script) + "'");
  ASSERT_EQ(outcome.code, 0) << outcome.output;
  const auto kit = nlohmann::json::parse(std::ifstream(Path("data/KitDefault/kit.txt")), nullptr, false);
  ASSERT_FALSE(kit.is_discarded());
  EXPECT_EQ(kit["pads_1"]["a0"].value("text", ""), "CrashX");
  EXPECT_EQ(kit["pads_1"]["a0"].value("color", -1), 7);
  EXPECT_EQ(kit["pads_1"]["a1"].value("text", ""), "Splash");
  EXPECT_EQ(kit["pads_1"]["a1"].value("color", -1), 2);
}

}  // namespace
}  // namespace dp
