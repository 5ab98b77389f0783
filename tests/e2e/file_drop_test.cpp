// Files dropped on the real program from the desktop, through the script's
// drop step (the road of the window system's drop from the point on): a
// sound onto a pad becomes its sound and plays, a kit archive onto the window
// or a pad is imported, and what is neither is refused with a toast.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "e2e/program_fixture.h"
#include "e2e/sample_probe.h"
#include "services/audio/master_bus.h"
#include "services/zip/zip_archive.h"
#include "support/sfz_fixture.h"
#include "support/wav_file.h"

namespace dp {
namespace {
namespace fs = std::filesystem;

constexpr int kRate = 44100;
constexpr long kFixedDelay = 256 + MasterBus::kLookAheadFrames;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class FileDropTest : public ProgramTest {
 protected:
  void Install() {
    const Outcome installed = Run("--start-screen SplashLoader --script '" + WriteScript("wait 6\n") + "'");
    ASSERT_EQ(installed.code, 0) << installed.output;
  }
  Outcome Board(const std::string& script, const std::string& flags = "") {
    return Run("--start-screen SplashLoader " + flags + " --script '" + WriteScript("wait 6\n" + script) + "'");
  }
  std::vector<std::string> KitFolders() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Path("data")))
      if (entry.is_directory() && entry.path().filename().string().starts_with("FromDevice"))
        names.push_back(entry.path().filename().string());
    std::ranges::sort(names);
    return names;
  }
};

TEST_F(FileDropTest, ASoundDroppedOntoAPadBecomesItsSoundAndPlays) {
  Install();
  // Stereo at 48 kHz, a name with a blank: the drop converts it as FROM DEVICE does.
  const std::string tone = Path("my tone.wav");
  ASSERT_TRUE(test::WriteSine(tone, 700, 0.6, 48000));
  const std::string before = Path("data/KitDefault/pads_1_b2.wav");
  const auto oldSize = fs::file_size(before);
  // A drop is a change of the kit like any other: undo takes it back.
  const std::string undone = Path("data/KitDefault/pads_1_b3.wav");
  const std::string undoneBytes = ReadAll(undone);
  const Outcome outcome =
      Board("drop \"" + tone + "\" Groups/Pads1/b2\nwait 1\ntap Groups/Pads1/b2\nwait 1\n" + "drop \"" + tone +
                "\"\nwait 0.5\ndrop \"" + tone + "\" Groups/Pads1/b3\nwait 1\nkey Ctrl+z\nwait 0.5\n",
            "--audio-capture '" + Path("capture.wav") + "'");
  ASSERT_EQ(outcome.code, 0) << outcome.output;
  EXPECT_NE(outcome.output.find("Drop " + tone + " onto pad pads_1_b2"), std::string::npos) << outcome.output;
  EXPECT_NE(fs::file_size(before), oldSize);
  const auto sound = ReadChannels(before);
  ASSERT_EQ(sound.size(), 1u) << "the converter writes the pad's sound mono";
  EXPECT_NEAR(static_cast<double>(sound[0].size()) / kRate, 0.6, 0.01) << "at 44.1 kHz";

  std::smatch tap;
  ASSERT_TRUE(std::regex_search(outcome.output, tap, std::regex(R"(tap Groups/Pads1/b2 at ([0-9.]+) s)")));
  const long at = std::lround(std::stod(tap[1]) * kRate) + kFixedDelay;
  const auto captured = ReadChannels(Path("capture.wav"));
  ASSERT_EQ(captured.size(), 2u);
  EXPECT_NEAR(FrequencyAt(captured[0], at + 2000, 8000), 700, 5) << "the pad plays the dropped sound";

  // Beside the pads a sound has nowhere to go.
  EXPECT_NE(outcome.output.find("Toast: Drop the sound onto a pad"), std::string::npos) << outcome.output;
  EXPECT_NE(outcome.output.find("Drop " + tone + " onto pad pads_1_b3"), std::string::npos);
  EXPECT_TRUE(ReadAll(undone) == undoneBytes) << "undo gave pads_1_b3 its sound back";
}

TEST_F(FileDropTest, AKitArchiveOrFolderDroppedOntoTheWindowOrAPadIsImportedAndAnythingElseRefused) {
  Install();
  const std::string archive = Path("Shared Kit.zip");
  ASSERT_TRUE(ZipArchive::PackFolder(Path("data/KitDefault"), archive));
  std::ofstream(Path("notes.txt")) << "no kit";
  fs::copy(Path("data/KitDefault"), Path("My Kit"));
  const Outcome outcome = Board("drop \"" + archive + "\"\nwait 1\ndrop \"" + archive + "\" Groups/Pads1/a0\nwait 1\n" +
                                "drop \"" + Path("My Kit") + "\"\nwait 1\ndrop " + Path("notes.txt") +
                                "\nwait 0.5\ndrop " + Path("gone.zip") + "\nwait 0.5\n");
  ASSERT_EQ(outcome.code, 0) << outcome.output;
  EXPECT_EQ(KitFolders(), (std::vector<std::string>{"FromDevice1", "FromDevice2", "FromDevice3"}));
  EXPECT_TRUE(fs::exists(Path("data/FromDevice3/pads_1_a0.wav"))) << "a kit folder is taken as its archive";
  EXPECT_TRUE(fs::exists(Path("data/FromDevice2/kit.txt")));
  EXPECT_NE(outcome.output.find("Import kit " + archive), std::string::npos);
  std::size_t refusals = 0;
  for (std::size_t at = outcome.output.find("Toast: File not support"); at != std::string::npos;
       at = outcome.output.find("Toast: File not support", at + 1))
    ++refusals;
  EXPECT_EQ(refusals, 2u) << outcome.output;
}

// Hours of 8 kHz mono FLAC, written a block at a time: small to write, and
// seconds of work for the converter, which brings it up to the pad's 44.1 kHz,
// however fast the machine.
bool WriteLongFlac(const std::string& path, int minutes) {
  constexpr int kLowRate = 8000;
  SF_INFO info{};
  info.channels = 1;
  info.samplerate = kLowRate;
  info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) return false;
  std::vector<float> block(kLowRate);
  for (std::size_t i = 0; i < block.size(); ++i)
    block[i] = static_cast<float>(0.3 * std::sin(2 * M_PI * 250 * static_cast<double>(i) / kLowRate));
  bool isWhole = true;
  for (int second = 0; second < minutes * 60 && isWhole; ++second)
    isWhole = sf_writef_float(file, block.data(), kLowRate) == kLowRate;
  sf_close(file);
  return isWhole;
}

// A long sound dropped onto a pad brings up the bar of long work with no
// share claimed (the converter does not tell how far it is); its CANCEL ends
// the converter and leaves the pad's sound, the kit and its folder as they
// were. The window loop runs in real time.
TEST_F(FileDropTest, ALongSoundDroppedOntoAPadShowsTheBarAndItsCancelLeavesThePadAsItWas) {
  Install();
  const std::string sound = Path("long take.flac");
  ASSERT_TRUE(WriteLongFlac(sound, 240));
  const fs::path kit = Path("data/KitDefault");
  const std::string padBefore = ReadAll((kit / "pads_1_b2.wav").string());
  const std::string kitBefore = ReadAll((kit / "kit.txt").string());
  std::vector<std::string> before;
  for (const auto& entry : fs::directory_iterator(kit)) before.push_back(entry.path().filename().string());
  std::ranges::sort(before);

  const std::string shot = Path("converting.png");
  const std::string command =
      std::string(DRUMPADS_BINARY_DIR) + "/drumpads --renderer software --window 1920x1080 --data-dir '" +
      Path("data") + "' --settings '" + Path("settings.sqlite3") + "' --start-screen SplashLoader --script '" +
      WriteScript(
          "wait 4\ndrop \"" + sound + "\" Groups/Pads1/b2\nwait 0.6\n" +
          "expect ImportProgress active true\nexpect ImportProgress/Panel/Inner/Percent text Converting sound\n" +
          "screenshot " + shot + "\ntap btnCancelImport\nwait 1\nexpect ImportProgress active false\n") +
      "' 2>&1";
  const Outcome outcome = RunCommand(command);
  ASSERT_EQ(outcome.code, 0) << outcome.output;
  EXPECT_NE(outcome.output.find("Pad sound conversion cancelled"), std::string::npos) << outcome.output;
  EXPECT_EQ(outcome.output.find("Toast:"), std::string::npos) << "a cancel is not an error";
  EXPECT_TRUE(fs::exists(shot));
  EXPECT_EQ(ReadAll((kit / "pads_1_b2.wav").string()), padBefore);
  EXPECT_EQ(ReadAll((kit / "kit.txt").string()), kitBefore);
  std::vector<std::string> after;
  for (const auto& entry : fs::directory_iterator(kit)) after.push_back(entry.path().filename().string());
  std::ranges::sort(after);
  EXPECT_EQ(after, before) << "no temporary file of the converter or of ours";
}

}  // namespace
}  // namespace dp
