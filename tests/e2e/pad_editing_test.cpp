// Pad editing through the real program: the pad edit dialog, the skin picker
// and the sound picker driven by the automation script and the scripted file
// picker, with the desktop converter, the desktop ads and a content server on
// loopback.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "board/json_data.h"
#include "e2e/clip_frequency.h"
#include "e2e/program_fixture.h"
#include "services/audio/audio_clip.h"
#include "services/files/files.h"
#include "services/image/image.h"
#include "services/store/settings_store.h"
#include "services/zip/zip_archive.h"

namespace dp {
namespace {

// tools/content_server serving a content-server tree on loopback, stopped
// with the test.
class ContentServerProcess {
 public:
  explicit ContentServerProcess(const std::string& root) {
    int out[2];
    if (::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::close(out[0]);
      ::close(out[1]);
      const std::string program = std::string(DRUMPADS_BINARY_DIR) + "/tools/content_server";
      ::execl(program.c_str(), program.c_str(), "--root", root.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    FILE* stream = ::fdopen(out[0], "r");
    if (stream && std::fscanf(stream, "%d", &port_) != 1) port_ = 0;
    if (stream) std::fclose(stream);
  }
  ~ContentServerProcess() { Stop(); }
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }
  int Port() const { return port_; }
  std::string Root() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  pid_t pid_ = 0;
  int port_ = 0;
};

class PadEditingTest : public ProgramTest {
 protected:
  // A short tone through ffmpeg's own generator, in the container the name
  // asks for.
  std::string Tone(const std::string& name, int frequency, const std::string& extra = "") {
    const std::string command =
        "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i 'sine=f=" + std::to_string(frequency) +
        ":d=0.4' " + extra + " '" + Path(name) + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return Path(name);
  }

  // The first start installs the content; later runs find it installed.
  Outcome Play(const std::string& script, const std::string& flags = "") {
    return Run("--start-screen SplashLoader " + flags + " --script '" + WriteScript(script) + "'");
  }

  JsonData Kit() const {
    auto text = Files::ReadText(Path("data/KitDefault/kit.txt"));
    EXPECT_TRUE(text);
    auto kit = JsonData::Parse(text.value_or(""));
    EXPECT_TRUE(kit);
    return kit.value_or(JsonData{});
  }

  // The best normalised correlation of the captured left channel with the
  // start of sound (first channel), lined up on the first sound the capture
  // holds after second after (it must be quiet there), give or take a few
  // milliseconds.
  static double Similarity(const AudioClip& capture, double after, const AudioClip& sound) {
    const auto length = std::min<std::int64_t>(sound.frames(), sound.sampleRate() / 5);
    auto onset = static_cast<std::int64_t>(after * capture.sampleRate());
    while (onset < capture.frames() && std::abs(capture.data()[onset * capture.channels()]) < 0.01f) ++onset;
    const std::int64_t slack = capture.sampleRate() / 100;
    const std::int64_t start = onset - slack;
    double best = 0;
    for (std::int64_t lag = 0; lag < 2 * slack; ++lag) {
      double dot = 0, a2 = 0, b2 = 0;
      for (std::int64_t i = 0; i < length && start + lag + i < capture.frames(); ++i) {
        const double a = capture.data()[(start + lag + i) * capture.channels()];
        const double b = sound.data()[i * sound.channels()];
        dot += a * b;
        a2 += a * a;
        b2 += b * b;
      }
      if (a2 > 0 && b2 > 0) best = std::max(best, dot / std::sqrt(a2 * b2));
    }
    return best;
  }

  // Every node of a dump, depth first.
  static void Walk(const nlohmann::json& node, const std::function<void(const nlohmann::json&)>& visit) {
    visit(node);
    if (node.contains("children"))
      for (const auto& child : node["children"]) Walk(child, visit);
  }
  static nlohmann::json ReadJson(const std::string& path) {
    std::ifstream in(path);
    return nlohmann::json::parse(in, nullptr, false);
  }
};

constexpr const char* kEditDialog = "PadEditDialog/Panel/Inner/";
constexpr const char* kPicker = "SoundPickerDialog/Panel/Inner/";
constexpr const char* kSkins = "SkinPickerDialog/Panel/Inner/";

// A finger drags the pack list until the pack at index (table order) is in
// the middle of it, then taps it; the list shows about four packs at once.
std::string TapPack(const std::string& id, int index) {
  const int centre = 84 + 172 * index;
  std::string steps = std::string("drag ") + kPicker + "ScrollPack 0 3000\n";
  if (centre > 350) steps += std::string("drag ") + kPicker + "ScrollPack 0 " + std::to_string(350 - centre) + "\n";
  return steps + "tap " + kPicker + "ScrollPack/Content/" + id + "\n";
}

// The board edited on screen: pad a0's volume (the slider's middle), label,
// loop and skin, and skin 6 of the kit replaced by a picked PNG. All of it is
// in "kit.txt" and on the pad when the program starts again.
TEST_F(PadEditingTest, APadsVolumeLabelLoopAndSkinAreKeptInTheKitAndOnThePadAfterARestart) {
  const std::string red = Path("red.png");
  ASSERT_TRUE(Files::WriteBytes(red, EncodePng(Image::Blank(300, 300, Color::FromBytes(240, 20, 20))).value()));
  std::string script = "wait 8\ntap btnEdit\nwait 0.5\nkey 1\nwait 0.5\n";
  script += std::string("tap ") + kEditDialog + "SliderVolume\ntap " + kEditDialog + "InputLabel\n";
  for (int i = 0; i < 5; ++i) script += "key Backspace\n";
  script += "type Kick\n";
  script += std::string("tap ") + kEditDialog + "btnLoopSound\n";
  script += std::string("tap ") + kEditDialog + "PanelRight/PadsImage/Skin6\nwait 0.3\n";
  script += "screenshot " + Path("edit_dialog.png") + "\n";
  script += std::string("tap ") + kEditDialog + "btnClose\nwait 0.5\n";
  script += "tap PanelEditKit/IconSkin/Skin6\nwait 0.5\npick " + red + "\n";
  script += std::string("tap ") + kSkins + "PadsImage/Skin6\nwait 0.5\n";
  script += "screenshot " + Path("skin_picker.png") + "\n";
  script += std::string("tap ") + kSkins + "btnClose\nwait 0.5\ntap btnFinishEdit\nwait 0.5\n";
  const Outcome edited = Play(script);
  ASSERT_EQ(edited.code, 0) << edited.output;

  const JsonData kit = Kit();
  ASSERT_TRUE(kit.pads_1 && kit.pads_1->At(Pad::a0));
  EXPECT_EQ(*kit.pads_1->At(Pad::a0), (JsonItemPad{"pads_1_a0", 5, 50, true, "Kick"}));
  ASSERT_TRUE(kit.pads_1->At(Pad::a1));
  EXPECT_EQ(kit.pads_1->At(Pad::a1)->vol, 100) << "the other pads are as they were";
  EXPECT_EQ(Files::ReadBytes(Path("data/KitDefault/SkinPad_6.png")).value(), Files::ReadBytes(red).value());
  auto scaled = LoadImageFile(Path("data/KitDefault/SkinPad_6xx.png"));
  ASSERT_TRUE(scaled);
  EXPECT_EQ(scaled->width, 177);

  // Started again: the pad shows its label and the kit's own red skin.
  const Outcome again = Play("wait 8\ndump " + Path("after.json") + "\nscreenshot " + Path("after.png") + "\n");
  ASSERT_EQ(again.code, 0) << again.output;
  const nlohmann::json dump = ReadJson(Path("after.json"));
  auto padNode = [&dump](const std::string& position) {
    nlohmann::json found;
    Walk(dump["screen"], [&](const nlohmann::json& node) {
      if (node.value("path", "").ends_with("Pads1/" + position)) found = node;
    });
    return found;
  };
  const nlohmann::json padA0 = padNode("a0");
  ASSERT_FALSE(padA0.is_null());
  std::string label;
  bool loopShown = false;
  for (const auto& child : padA0["children"]) {
    if (child["name"] == "text") label = child.value("text", "");
    if (child["name"] == "Loop") loopShown = child["active"];
  }
  EXPECT_EQ(label, "Kick");
  EXPECT_TRUE(loopShown);
  auto shot = LoadImageFile(Path("after.png"));
  ASSERT_TRUE(shot);
  // Near a pad's lower left corner (canvas pixels from the top left), clear
  // of its number and its loop mark.
  auto isRed = [&shot](const nlohmann::json& pad) {
    const auto& rect = pad["rect"];
    const float x = rect["x"].get<float>() + 30;
    const float y = rect["y"].get<float>() + rect["height"].get<float>() - 30;
    const Color pixel =
        shot->GetPixel(static_cast<int>(x / 1920 * shot->width), static_cast<int>(y / 1080 * shot->height));
    return pixel.r > 0.7f && pixel.g < 0.3f && pixel.b < 0.3f;
  };
  EXPECT_TRUE(isRed(padA0)) << "pad a0 has skin 6, now the picked PNG";
  EXPECT_FALSE(isRed(padNode("a1"))) << "pad a1 keeps its built-in skin";
}

// Pad sounds replaced through the converter from a picked MP3, a 48 kHz
// stereo WAV and an OGG, and from a pack that a rewarded video unlocked and
// the content server delivered; played after a restart, each pad sounds as
// its new file.
TEST_F(PadEditingTest, ReplacedSoundsFromTheDeviceAndFromADownloadedPackAreHeard) {
  const std::string server = std::string(DRUMPADS_BINARY_DIR) + "/server";
  ContentServerProcess content(server);
  ASSERT_GT(content.Port(), 0);
  const std::string mp3 = Tone("low.mp3", 300);
  const std::string wav = Tone("mid.wav", 500, "-ac 2 -ar 48000");
  const std::string ogg = Tone("high.ogg", 900, "-ac 2");
  std::string script = "wait 8\ntap btnEdit\nwait 0.5\n";
  const std::vector<std::pair<std::string, std::string>> picks = {{"1", mp3}, {"3", wav}, {"4", ogg}};
  for (const auto& [key, file] : picks) {
    script += "key " + key + "\nwait 0.5\npick " + file + "\n";
    script += std::string("tap ") + kEditDialog + "btnLoadFromFolder\nwait 2\n";
    script += std::string("tap ") + kEditDialog + "btnClose\nwait 0.5\n";
  }
  script += "key 2\nwait 0.5\n";
  script += std::string("tap ") + kEditDialog + "btnChangeSound\nwait 0.5\n";
  script += TapPack("K_Rampak", 15) + "wait 3\n";
  script += "screenshot " + Path("sound_picker.png") + "\n";
  script += std::string("tap ") + kPicker + "ScrollSounds/Content/dhang_rampak/Use\nwait 2\n";
  script += std::string("expect SoundPickerDialog active false\ntap ") + kEditDialog + "btnClose\nwait 0.5\n";
  script += "tap btnFinishEdit\nwait 0.5\n";
  const Outcome edited = Play(script, "--mirror " + content.Root());
  ASSERT_EQ(edited.code, 0) << edited.output;

  // The pack is in its folder, both flags are stored.
  std::set<std::string> unpacked;
  for (const auto& entry : std::filesystem::directory_iterator(Path("data/sounds/krampak")))
    unpacked.insert(entry.path().filename().string());
  auto entries = ZipArchive::ListEntries(server + "/midis/sound_pack/Kendang Rampak.zip");
  ASSERT_TRUE(entries);
  EXPECT_EQ(unpacked, std::set<std::string>(entries->begin(), entries->end()));
  EXPECT_FALSE(std::filesystem::exists(Path("data/K_Rampak.zip")));
  {
    auto store = SettingsStore::Open(Path("settings.sqlite3"));
    ASSERT_TRUE(store);
    EXPECT_EQ((*store)->GetInt("LockSoundPack_K_Rampak"), 1);
    EXPECT_EQ((*store)->GetInt("DownloadSoundPack_K_Rampak"), 1);
  }
  // Every new pad sound is mono 44100 Hz, whatever it was picked as.
  for (const char* pad : {"pads_1_a0", "pads_1_a1", "pads_1_a2", "pads_1_a3"}) {
    auto clip = AudioClip::Decode(Path(std::string("data/KitDefault/") + pad + ".wav"));
    ASSERT_TRUE(clip) << pad;
    EXPECT_EQ((*clip)->channels(), 1) << pad;
    EXPECT_EQ((*clip)->sampleRate(), 44100) << pad;
  }
  auto packSound = AudioClip::Decode(Path("data/sounds/krampak/dhang_rampak.wav"));
  ASSERT_TRUE(packSound);

  const std::string capture = Path("capture.wav");
  const Outcome played = Play("wait 8\nkey 1\nwait 1\nkey 3\nwait 1\nkey 4\nwait 1\nkey 2\nwait 1.5\n",
                              "--audio-capture '" + capture + "'");
  ASSERT_EQ(played.code, 0) << played.output;
  auto heard = AudioClip::Decode(capture);
  ASSERT_TRUE(heard) << heard.error().message;
  EXPECT_NEAR(FrequencyAt(**heard, 8.05), 300, 15);
  EXPECT_NEAR(FrequencyAt(**heard, 9.05), 500, 15);
  EXPECT_NEAR(FrequencyAt(**heard, 10.05), 900, 25);
  EXPECT_GT(Similarity(**heard, 10.8, **packSound), 0.9) << "pad a1 plays the pack's sound";
}

// A new user in edit mode taps a loop pad, tries it with PLAY in the pad
// dialog, closes the dialog and leaves edit mode: the dialog hides the pad's
// STOP, so the loop it started ends with it instead of sounding on with no
// control anywhere.
// Nothing set up: a sound pack unlocked by its video downloads from the
// content tree shipped beside the program, and its sounds are listed.
TEST_F(PadEditingTest, WithNoMirrorConfiguredASoundPackDownloadsFromTheShippedTree) {
  std::string script = "wait 8\ntap btnEdit\nwait 0.5\nkey 2\nwait 0.5\n";
  script += std::string("tap ") + kEditDialog + "btnChangeSound\nwait 0.5\n";
  script += TapPack("K_Rampak", 15) + "wait 3\n";
  script += std::string("expect ") + kPicker + "ScrollSounds/Content/dhang_rampak activeInHierarchy true\n";
  const Outcome outcome = Play(script);
  ASSERT_EQ(outcome.code, 0) << outcome.output;
  std::set<std::string> unpacked;
  for (const auto& entry : std::filesystem::directory_iterator(Path("data/sounds/krampak")))
    unpacked.insert(entry.path().filename().string());
  auto entries =
      ZipArchive::ListEntries(std::string(DRUMPADS_BINARY_DIR) + "/server/midis/sound_pack/Kendang Rampak.zip");
  ASSERT_TRUE(entries);
  EXPECT_EQ(unpacked, std::set<std::string>(entries->begin(), entries->end()));
  EXPECT_EQ(outcome.output.find("Download failed"), std::string::npos) << outcome.output;
}

TEST_F(PadEditingTest, ALoopPlayedFromThePadDialogStopsWhenTheDialogCloses) {
  const std::string capture = Path("capture.wav");
  // Group 2's c3 is a loop pad of the default kit.
  const std::string script = std::string("wait 8\ntap btnPads_2\nwait 0.3\ntap btnEdit\nwait 0.5\n") +
                             "tap Groups/Pads2/c3\nwait 0.5\ntap " + kEditDialog + "btnPlayPad\nwait 3.5\ntap " +
                             kEditDialog + "btnClose\nwait 0.5\ntap btnFinishEdit\nwait 4\n";
  const Outcome outcome = Play(script, "--audio-capture '" + capture + "'");
  ASSERT_EQ(outcome.code, 0) << outcome.output;
  auto heard = AudioClip::Decode(capture);
  ASSERT_TRUE(heard) << heard.error().message;
  const AudioClip& clip = **heard;
  auto peak = [&clip](double from, double to) {
    float largest = 0;
    for (auto i = static_cast<std::int64_t>(from * clip.sampleRate());
         i < static_cast<std::int64_t>(to * clip.sampleRate()) && i < clip.frames(); ++i)
      largest = std::max(largest, std::abs(clip.data()[i * clip.channels()]));
    return largest;
  };
  const std::string closeLine = std::string("tap ") + kEditDialog + "btnClose at ";
  const auto at = outcome.output.find(closeLine);
  ASSERT_NE(at, std::string::npos) << outcome.output;
  const double closed = std::stod(outcome.output.substr(at + closeLine.size(), 16));
  // A bar of the loop lasts 2 s: past it only a loop still sounds.
  EXPECT_GT(peak(closed - 1.0, closed), 0.05f) << "PLAY started the loop";
  EXPECT_LT(peak(closed + 0.3, closed + 4), 1e-4f) << "the loop still sounds after the dialog closed";
}

// A download that fails — an archive that is not a zip, a server that is not
// there — leaves the pack folder as it was and the picker usable and closable.
TEST_F(PadEditingTest, AFailedPackDownloadLeavesTheFolderAndThePickerUsable) {
  std::filesystem::create_directories(Path("bad/midis/sound_pack"));
  std::ofstream(Path("bad/midis/sound_pack/kendang.zip")) << "PK\x03\x04 not really an archive";
  std::filesystem::create_directories(Path("data/sounds/kendang"));
  std::ofstream(Path("data/sounds/kendang/old.wav")) << "RIFF-old";
  ContentServerProcess content(Path("bad"));
  ASSERT_GT(content.Port(), 0);
  auto script = [this](const std::string& pack, int index, const std::string& shot) {
    std::string text = "wait 8\ntap btnEdit\nwait 0.5\nkey 1\nwait 0.5\n";
    text += std::string("tap ") + kEditDialog + "btnChangeSound\nwait 0.5\n";
    text += TapPack(pack, index) + "wait 3\n";
    text += "screenshot " + Path(shot) + "\n";
    text += TapPack("Crash", 2) + "wait 0.5\n";
    text += std::string("expect ") + kPicker + "ScrollPack/Content/Crash/Loading active false\n";
    text += std::string("tap ") + kPicker + "btnClose\nwait 0.5\nexpect SoundPickerDialog active false\n";
    return text;
  };
  const Outcome corrupt = Play(script("Kendang", 4, "corrupt.png"), "--mirror " + content.Root());
  ASSERT_EQ(corrupt.code, 0) << corrupt.output;
  EXPECT_EQ(Files::ReadText(Path("data/sounds/kendang/old.wav")).value_or(""), "RIFF-old");
  std::set<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(Path("data/sounds/kendang")))
    files.insert(entry.path().filename().string());
  EXPECT_EQ(files, std::set<std::string>{"old.wav"});

  const std::string root = content.Root();
  content.Stop();
  const Outcome stopped = Play(script("Rebana", 16, "stopped.png"), "--mirror " + root);
  ASSERT_EQ(stopped.code, 0) << stopped.output;
  EXPECT_FALSE(std::filesystem::exists(Path("data/sounds/rebana/")) &&
               !std::filesystem::is_empty(Path("data/sounds/rebana/")));
  auto store = SettingsStore::Open(Path("settings.sqlite3"));
  ASSERT_TRUE(store);
  EXPECT_EQ((*store)->GetInt("LockSoundPack_Kendang"), 1) << "the video was watched";
  EXPECT_FALSE((*store)->Has("DownloadSoundPack_Kendang"));
  EXPECT_FALSE((*store)->Has("DownloadSoundPack_Rebana"));
}

}  // namespace
}  // namespace dp
