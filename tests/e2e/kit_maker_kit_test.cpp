// A kit made by the kit maker from mixed sources is the kit the program
// builds its board from, and each pad plays the sound it was made from.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/clip_frequency.h"
#include "e2e/program_fixture.h"
#include "services/audio/audio_clip.h"
#include "services/store/settings_store.h"

namespace dp {
namespace {

class KitMakerKitTest : public ProgramTest {
 protected:
  // A short tone through ffmpeg's own generator, in the container the
  // name asks for.
  void Tone(const std::string& name, int frequency, const std::string& extra = "") {
    std::filesystem::create_directories(std::filesystem::path(Path(name)).parent_path());
    const std::string command =
        "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i 'sine=f=" + std::to_string(frequency) +
        ":d=0.3' " + extra + " '" + Path(name) + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
};

TEST_F(KitMakerKitTest, TheProgramPlaysAKitMadeFromMixedSources) {
  Tone("sources/a low.wav", 300, "-ac 2 -ar 48000");
  Tone("sources/b mid.ogg", 500);
  std::ofstream(Path("sources/broken.wav")) << "RIFF but no sound";
  Tone("sources/more/c high.mp3", 800);

  const Outcome made = RunCommand(std::string(DRUMPADS_BINARY_DIR) + "/tools/kit_maker --sources '" + Path("sources") +
                                  "' --kit '" + Path("data/KitDefault") + "' --name Tones 2>&1");
  // One source failed and was named; the others became pads.
  EXPECT_EQ(made.code, 1) << made.output;
  EXPECT_NE(made.output.find("cannot decode broken.wav"), std::string::npos) << made.output;
  EXPECT_NE(made.output.find("pads_1_a2 <- more/c high.mp3"), std::string::npos) << made.output;

  // The app was installed before: only what is missing is copied, so the
  // kit made here stays the default kit.
  {
    auto store = SettingsStore::Open(Path("settings.sqlite3"));
    ASSERT_TRUE(store);
    (*store)->SetInt("IsDoneAndCopyingZip", 2);
    ASSERT_TRUE((*store)->Flush());
  }
  const std::string capture = Path("capture.wav");
  const Outcome played = Run(
      "--start-screen SplashLoader --audio-capture '" + capture + "' --script '" +
      WriteScript("wait 8\nexpect lblKitName text Belvaro\nkey 1\nwait 0.5\nkey 2\nwait 0.5\nkey 3\nwait 0.5\n") + "'");
  ASSERT_EQ(played.code, 0) << played.output;

  auto clip = AudioClip::Decode(capture);
  ASSERT_TRUE(clip) << clip.error().message;
  const std::vector<std::pair<double, double>> heard = {{8.05, 300}, {8.55, 500}, {9.05, 800}};
  for (const auto& [at, frequency] : heard) EXPECT_NEAR(FrequencyAt(**clip, at), frequency, 15) << at;
}

}  // namespace
}  // namespace dp
