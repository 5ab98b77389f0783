// Kits from elsewhere as a player meets them on the kit dialog: a server kit
// unlocked, downloaded and played from a content server on loopback, a kit
// shared to an archive and imported back, and archives that are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "content_server/content_server.h"
#include "e2e/program_fixture.h"
#include "platform/packaged_content.h"
#include "services/audio/audio_clip.h"
#include "services/store/settings_store.h"
#include "support/flaky_kit_server.h"
#include "support/hostile_archive.h"

namespace dp {
namespace {
namespace fs = std::filesystem;

// Plays the real program from text scripts and then judges the run from outside: by its exit code,
// the toasts in its output, the stored settings, the data folder and the captured sound. A test
// builds a Script, RunScript writes it to run.txt and starts the program, and the fixture's
// readers look at what was left behind. Runs within one test share the data folder and the
// settings, which is how a restart or a before-and-after comparison is made. Expect lines are
// judged inside the program, so a test asserts the exit code of a run before it reads the results.
constexpr const char* kKit = "KitBatuCadas";
// The folder on disk. As an id, in the row names and in the ActiveKit setting, the same kit is
// DefaultKit, so the two spellings cannot be exchanged.
constexpr const char* kDefaultKitFolder = "KitDefault";
// The two row prefixes below are built from this string at start-up, so it has to stay above them.
const std::string kDialog = "KitDialog/Panel/Inner";
const std::string kUserRows = kDialog + "/UserList/Content/";
const std::string kServerRows = kDialog + "/ServerList/Content/";

// A script that knows how much engine time has passed, so that the capture
// of a run can be read at the moment of a tap.
class Script {
 public:
  // Writes the pause and counts the same seconds, which keeps the text and the clock in step.
  Script& Wait(double seconds) {
    text_ << "wait " << seconds << "\n";
    at_ += seconds;
    return *this;
  }
  // Adds nothing to at_. A command that takes engine time, added this way before At() is read,
  // would place the capture windows too early; timed steps belong in Wait and Tap.
  Script& Line(const std::string& line) {
    text_ << line << "\n";
    return *this;
  }
  // A tap lifts a frame later.
  Script& Tap(const std::string& node) {
    text_ << "tap " << node << "\n";
    // One frame at 60 a second. Eight taps add up to 8/60, about 0.13 s, which is already more
    // than the 0.1 s margin the silence check keeps before a tap.
    at_ += 1.0 / 60;
    return *this;
  }
  // The value comes last because it may hold spaces, as in "Batu Cadas".
  Script& Expect(const std::string& node, const std::string& property, const std::string& value) {
    return Line("expect " + node + " " + property + " " + value);
  }
  // The kit dialog opened for the first time: its four tutorial bubbles.
  Script& OpenKitsFirstTime() {
    // Takes 0.5 s and five taps, about 0.58 s in all. It suits the run that first opens the dialog
    // on a data folder; later runs tap btnKits themselves. The closing Expect fails the run if a
    // bubble is still up after four taps.
    Tap("TopBar/btnKits").Wait(0.5);
    for (int bubble = 0; bubble < 4; ++bubble) Tap(kDialog + "/InfoKitParent");
    return Expect(kDialog + "/InfoKitParent", "active", "false");
  }
  // The moment at which the next line is due, so it is read before the tap it should mark is
  // appended.
  double At() const { return at_; }
  std::string Text() const { return text_.str(); }

 private:
  std::ostringstream text_;
  double at_ = 0;
};

// The loudest sample of the capture between two moments.
float PeakBetween(const AudioClip& clip, double from, double to) {
  // Seconds become frame numbers clamped to the clip: a window that starts before 0 begins at
  // frame 0, and one wholly past the end is empty and yields a peak of 0.
  const auto first = std::clamp<std::int64_t>(static_cast<std::int64_t>(from * clip.sampleRate()), 0, clip.frames());
  const auto last = std::clamp<std::int64_t>(static_cast<std::int64_t>(to * clip.sampleRate()), 0, clip.frames());
  // Samples are interleaved, so frame numbers are multiplied by the channel count and the loop
  // covers all channels. With two channels, frames 100 to 200 are samples 200 to 399.
  float peak = 0;
  for (std::int64_t i = first * clip.channels(); i < last * clip.channels(); ++i)
    peak = std::max(peak, std::fabs(clip.data()[i]));
  return peak;
}

// Binary, so that zip bytes arrive unchanged. A file that cannot be opened reads as an empty
// string.
std::string ReadAllOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Adds readers for what a run leaves behind: the stored kit list, a kit's document and sounds, and
// the toasts in the output. They read the files afresh on every call, so they show the state after
// the latest run.
class ServerKitsTest : public ProgramTest {
 protected:
  // The ids in their stored order, which the tests use to check that a new kit is listed last.
  // Text that is no JSON, or has no "kits", gives an empty list, so a failed lookup and an empty
  // list look the same to the caller.
  std::vector<std::string> UserKitIds() const {
    std::vector<std::string> ids;
    auto list = nlohmann::json::parse(StoredText("ListKitUser"), nullptr, false);
    if (list.is_discarded() || !list.contains("kits")) return ids;
    for (const auto& kit : list["kits"]) ids.push_back(kit.value("id", ""));
    return ids;
  }
  // A missing or broken kit.txt gives a discarded document and no exception here. Calling value()
  // on a discarded document does throw, so a test that is unsure of the file asks is_discarded()
  // first.
  nlohmann::json Document(const std::string& kitFolder) const {
    return nlohmann::json::parse(std::ifstream(Path("data") + "/" + kitFolder + "/kit.txt"), nullptr, false);
  }
  std::vector<std::string> Sounds(const std::string& kitFolder) const {
    std::vector<std::string> names;
    // Iterating a missing folder would throw; a kit that was not kept counts as one without
    // sounds.
    if (!fs::is_directory(Path("data") + "/" + kitFolder)) return names;
    for (const auto& entry : fs::directory_iterator(Path("data") + "/" + kitFolder)) {
      if (entry.path().extension() == ".wav") names.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified, and two kits' lists are compared element by element.
    std::sort(names.begin(), names.end());
    return names;
  }
  // Every toast of a run, in order.
  static std::vector<std::string> Toasts(const std::string& output) {
    std::vector<std::string> toasts;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
      // The marker may stand anywhere in a log line, and its 7 characters are skipped: "... Toast:
      // Download kit error!!" yields "Download kit error!!". The rest of the line is kept whole,
      // so comparisons see the full message.
      const std::size_t at = line.find("Toast: ");
      if (at != std::string::npos) toasts.push_back(line.substr(at + 7));
    }
    return toasts;
  }
  Outcome RunScript(const Script& script, const std::string& flags = "") {
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before the program starts. Each run overwrites the script of the one before.
    std::ofstream(Path("run.txt")) << script.Text();
    return Run("--start-screen SplashLoader " + flags + " --script '" + Path("run.txt") + "'");
  }
};

TEST_F(ServerKitsTest, AServerKitIsDownloadedPlayedKeptAfterARestartAndOfferedAgainOnceDeleted) {
  auto server = content::ContentServer::Start(std::string(DRUMPADS_BINARY_DIR) + "/server", 0);
  ASSERT_TRUE(server) << server.error().message;
  const std::string mirror = "--mirror " + (*server)->Origin();
  const std::string row = kServerRows + kKit;

  Script first;
  first.Wait(6)
      .OpenKitsFirstTime()
      .Tap(kDialog + "/btnServerKits")
      .Wait(1)
      .Expect(row + "/Title", "text", "Batu Cadas")
      .Expect(row + "/Download", "active", "true")
      .Line("screenshot " + Path("server.png"))
      .Tap(row + "/Download")
      .Wait(2)
      // Downloaded: active, shown on the user tab, and its server row used.
      .Expect(row + "/Used", "active", "true")
      .Expect(row + "/Download", "active", "false")
      .Expect(kDialog + "/UserList", "active", "true")
      .Expect(kUserRows + kKit + "/Title", "text", "Batu Cadas")
      .Expect(kUserRows + kKit + "/Delete", "interactable", "false")
      .Expect("lblKitName", "text", "Batu Cadas")
      .Tap(kDialog + "/btnClose")
      .Wait(1);
  // Read before the pad tap is appended. Here it is 10.5 s of waits and eight taps, about 10.63 s.
  const double tapAt = first.At();
  first.Tap("Groups/Pads1/a0").Wait(1);
  const Outcome downloaded = RunScript(first, mirror + " --audio-capture '" + Path("capture.wav") + "'");
  ASSERT_EQ(downloaded.code, 0) << downloaded.output;

  EXPECT_TRUE(fs::exists(Path("data") + "/" + kKit + "/icon.png")) << "the icon is kept in the kit's folder";
  // The whole list is compared, so a second toast or an error beside the success would fail too.
  EXPECT_EQ(Toasts(downloaded.output), std::vector<std::string>{"Download kit success!!"});
  EXPECT_FALSE(fs::exists(Path("data/temp.kit")));
  EXPECT_EQ(StoredText("ActiveKit"), kKit);
  // A downloaded kit goes to the end of the user list.
  EXPECT_EQ(UserKitIds().back(), kKit);
  EXPECT_EQ(Document(kKit).value("name", ""), "Batu Cadas");
  auto capture = AudioClip::Decode(Path("capture.wav"));
  ASSERT_TRUE(capture) << capture.error().message;
  // From about 9.73 s to 10.53 s, which lies inside the one-second wait after the dialog was
  // closed at about 9.63 s. Sound from the taps on the dialog would have to ring on into this
  // window to fail it.
  EXPECT_LT(PeakBetween(**capture, tapAt - 0.9, tapAt - 0.1), 0.001f) << "silence before the tap";
  EXPECT_GT(PeakBetween(**capture, tapAt, tapAt + 0.5), 0.02f) << "the kit's pad sounds";

  // A restart: still the board's kit; deleted, the server row offers it again.
  Script second;
  // No bubbles this time, as the first run tapped them away. DefaultKit is put to use first
  // because the Delete button of the active kit is not interactable, as the first script checked.
  second.Wait(6)
      .Expect("lblKitName", "text", "Batu Cadas")
      .Tap("TopBar/btnKits")
      .Wait(0.5)
      .Tap(kUserRows + "DefaultKit/Use")
      .Wait(0.5)
      .Tap(kUserRows + kKit + "/Delete")
      .Tap(kDialog + "/ConfirmDelete/Box/Inner/btnConfirmDelete")
      .Wait(0.3)
      .Tap(kDialog + "/btnServerKits")
      .Wait(0.5)
      .Expect(row + "/Download", "active", "true")
      .Expect(row + "/Used", "active", "false");
  const Outcome restarted = RunScript(second, mirror);
  ASSERT_EQ(restarted.code, 0) << restarted.output;
  EXPECT_FALSE(fs::exists(Path("data") + "/" + kKit + "/kit.txt"));
  EXPECT_EQ(StoredText("ActiveKit"), "DefaultKit");
  // Kept in a variable because both iterators of the search below must come from one vector; each
  // call of UserKitIds() builds a new one.
  const auto ids = UserKitIds();
  EXPECT_EQ(std::find(ids.begin(), ids.end(), kKit), ids.end());
}

// Nothing set up: the tree shipped beside the program is the mirror, so the
// server tab lists every kit of the tree and one downloads, with no server.
TEST_F(ServerKitsTest, WithNoMirrorConfiguredEveryServerKitIsListedAndOneDownloadsFromTheShippedTree) {
  const std::string tree = std::string(DRUMPADS_BINARY_DIR) + "/server";
  // The expected names and paths come from the tree itself, so kits can be added or renamed
  // without touching the test.
  const auto list = nlohmann::json::parse(
      ReadAllOf(tree + "/" + std::string(packaged::kServerKitsFolder) + std::string(packaged::kServerKitList)), nullptr,
      false);
  ASSERT_FALSE(list.is_discarded());
  // Also makes sure there is a second kit before index 1 is read.
  ASSERT_GE(list["kits"].size(), 6u);
  // The second kit: its addresses were once fixed to one local host and port.
  const std::string kit = list["kits"][1]["path"];
  const std::string name = list["kits"][1]["name"];

  Script script;
  script.Wait(6).OpenKitsFirstTime().Tap(kDialog + "/btnServerKits").Wait(1);
  // The path of an entry names its row, and its name is the title shown there.
  for (const auto& entry : list["kits"]) {
    script.Expect(kServerRows + entry["path"].get<std::string>() + "/Title", "text", entry["name"].get<std::string>());
  }
  script.Tap(kServerRows + kit + "/Download").Wait(3).Expect(kServerRows + kit + "/Used", "active", "true");
  script.Expect("lblKitName", "text", name);
  const Outcome outcome = RunScript(script);
  ASSERT_EQ(outcome.code, 0) << outcome.output;
  // The log line shows that the shipped tree was used because no mirror was given, and not an
  // address left in the settings.
  EXPECT_NE(outcome.output.find("Mirror: the content tree shipped at "), std::string::npos) << outcome.output;
  EXPECT_EQ(Toasts(outcome.output), std::vector<std::string>{"Download kit success!!"});
  EXPECT_EQ(StoredText("ActiveKit"), kit);
  // A full kit has 30 sounds; fewer would mean that the archive was only partly unpacked.
  EXPECT_EQ(Sounds(kit).size(), 30u);
}

// The Mirror setting names a real mirror the user keeps; --mirror still comes
// first, and a value the program cannot use is refused in the log and kept.
TEST_F(ServerKitsTest, TheMirrorSettingNamesTheMirrorAndABadOneIsRefusedAndKept) {
  FlakyKitServer server;
  server.ServeBuiltList();
  // Writes the setting straight into the program's store between runs. The flush and the end of
  // the store's scope come before the next run starts. An ASSERT in here ends the lambda alone,
  // not the test.
  const auto setMirror = [this](const std::string& value) {
    auto store = SettingsStore::Open(Path("settings.sqlite3"));
    ASSERT_TRUE(store);
    (*store)->SetText("Mirror", value);
    ASSERT_TRUE((*store)->Flush());
  };
  const std::string row = kServerRows + kKit;
  setMirror(server.Root());
  Script fromSetting;
  fromSetting.Wait(6)
      .OpenKitsFirstTime()
      .Tap(kDialog + "/btnServerKits")
      .Wait(1)
      .Tap(row + "/Download")
      .Wait(3)
      .Expect(row + "/Used", "active", "true");
  const Outcome used = RunScript(fromSetting);
  ASSERT_EQ(used.code, 0) << used.output;
  EXPECT_NE(used.output.find("Mirror: " + server.Root() + " (setting Mirror)"), std::string::npos) << used.output;
  // One request for the list in the whole run, although the dialog was opened and its server tab
  // shown as well.
  EXPECT_EQ(server.Hits("Data_Kits_Tovrin2.txt"), 1);
  EXPECT_EQ(server.Hits(std::string(kKit) + ".zip"), 1) << "downloaded from the mirror the setting names";

  // --mirror first: the setting's mirror is not asked.
  FlakyKitServer other;
  other.ServeBuiltList();
  // Three seconds without opening the dialog are enough: the list is requested at start-up, and
  // the next check finds it asked for once.
  const Outcome overridden = RunScript(Script().Wait(3), "--mirror " + other.Root());
  ASSERT_EQ(overridden.code, 0) << overridden.output;
  EXPECT_EQ(other.Hits("Data_Kits_Tovrin2.txt"), 1);
  // Hits add up over the server's life. The count is still the 1 of the first run, so the
  // overridden run did not ask this mirror.
  EXPECT_EQ(server.Hits("Data_Kits_Tovrin2.txt"), 1);

  setMirror("ftp://mirror.example/drumpads/");
  // The refusal does not stop the program: it exits with 0, falls back to the shipped tree and
  // leaves the stored text for the user to correct.
  const Outcome refused = RunScript(Script().Wait(3));
  ASSERT_EQ(refused.code, 0) << refused.output;
  EXPECT_NE(refused.output.find("Setting Mirror in " + Path("settings.sqlite3") +
                                " refused: it wants an http://, https:// or file:// address, not "
                                "\"ftp://mirror.example/drumpads/\""),
            std::string::npos)
      << refused.output;
  EXPECT_NE(refused.output.find("Mirror: the content tree shipped at "), std::string::npos) << refused.output;
  EXPECT_EQ(StoredText("Mirror"), "ftp://mirror.example/drumpads/");
}

TEST_F(ServerKitsTest, AServerGoneMidDownloadLeavesNoHalfKitAndTheFourthAttemptIsNotRetried) {
  FlakyKitServer server;
  server.ServeBuiltList();
  server.CutBodies(true);
  const std::string row = kServerRows + kKit;
  Script script;
  // After a failure the dialog stays on the server list with Download offered, whereas a success
  // switches to the user tab. The second tap relies on that, since it needs the same button again.
  script.Wait(6)
      .OpenKitsFirstTime()
      .Tap(kDialog + "/btnServerKits")
      .Wait(1)
      .Tap(row + "/Download")
      .Wait(3)
      .Expect(row + "/Download", "active", "true")
      .Expect(kDialog + "/ServerList", "active", "true")
      .Tap(row + "/Download")
      .Wait(3)
      .Expect(row + "/Download", "active", "true")
      .Expect("lblKitName", "text", "Belvaro");
  const Outcome outcome = RunScript(script, "--mirror " + server.Root());
  ASSERT_EQ(outcome.code, 0) << outcome.output;

  // Three attempts for the first tap, one for the second.
  EXPECT_EQ(server.Hits(std::string(kKit) + ".zip"), 4);
  // One toast for each tap, not for each attempt: four requests, two messages.
  EXPECT_EQ(Toasts(outcome.output), (std::vector<std::string>{"Download kit error!!", "Download kit error!!"}));
  EXPECT_FALSE(fs::exists(Path("data") + "/" + kKit + "/kit.txt"));
  EXPECT_TRUE(Sounds(kKit).empty()) << "no half kit";
  EXPECT_FALSE(fs::exists(Path("data") + "/" + kKit)) << "a kit that never arrived has no folder";
  EXPECT_FALSE(fs::exists(Path("data/temp.kit")));
  EXPECT_TRUE(UserKitIds().empty() || std::find(UserKitIds().begin(), UserKitIds().end(), kKit) == UserKitIds().end());
  // StoredHas comes first because the setting may be absent; either no active kit is stored or it
  // is another one.
  EXPECT_FALSE(StoredHas("ActiveKit") && StoredText("ActiveKit") == kKit);
}

// A list far longer than the tab shows: icons are fetched for the rows on
// screen and a couple beyond, then for the rows the list is scrolled to, and
// no kit gets a folder before it is downloaded.
TEST_F(ServerKitsTest, ALongServerListFetchesTheIconsOfTheRowsScrolledToAndMakesNoFolders) {
  constexpr int kKits = 80;
  FlakyKitServer server;
  // One picture is served under 80 different names, so that the hits of each row can be counted
  // apart.
  const std::string icon = Files::ReadText(BuiltServerTree() + "/midis/kits/pads/icons/KitBatuCadas.png").value();
  nlohmann::json kits = nlohmann::json::array();
  for (int i = 0; i < kKits; ++i) {
    const std::string id = "Long" + std::to_string(i);
    kits.push_back({{"id", id},
                    {"name", "Long " + std::to_string(i)},
                    {"author", "A"},
                    {"path", id},
                    {"url", id + ".zip"},
                    {"url_image", "icons/" + id + ".png"},
                    {"youtube", ""},
                    {"facebook", ""}});
    server.Replace("icons/" + id + ".png", icon);
  }
  server.ServeList(nlohmann::json{{"kits", kits}}.dump());
  Script script;
  // The title of row 79 is expected before any scrolling: rows exist for the whole list at once,
  // and it is the icons that wait until a row comes near the view.
  script.Wait(6)
      .OpenKitsFirstTime()
      .Tap(kDialog + "/btnServerKits")
      .Wait(1)
      .Expect(kServerRows + "Long79/Title", "text", "Long 79")
      // Two drags up: about ten rows further down.
      .Line("drag " + kDialog + "/ServerList 0 -1200")
      .Wait(0.5)
      .Line("drag " + kDialog + "/ServerList 0 -1200")
      .Wait(1);
  const Outcome outcome = RunScript(script, "--mirror " + server.Root());
  ASSERT_EQ(outcome.code, 0) << outcome.output;

  // Filled in rising order, so back() below is the furthest row whose icon was asked for.
  std::vector<int> fetched;
  for (int i = 0; i < kKits; ++i) {
    const int hits = server.Hits("icons/Long" + std::to_string(i) + ".png");
    // A row that is scrolled away or drawn again must not ask for its icon a second time.
    EXPECT_LE(hits, 1) << "row " << i;
    if (hits > 0) fetched.push_back(i);
  }
  // Rows 0 to 4 are on screen when the tab opens, 10 to 12 after the two drags.
  for (int i : {0, 1, 2, 3, 4, 10, 11, 12}) {
    EXPECT_NE(std::find(fetched.begin(), fetched.end(), i), fetched.end()) << "row " << i << " was shown";
  }
  EXPECT_LT(fetched.back(), 20) << "rows far below the view are not fetched";
  EXPECT_LT(fetched.size(), 20u);
  for (int i = 0; i < kKits; ++i) EXPECT_FALSE(fs::exists(Path("data") + "/Long" + std::to_string(i))) << i;
}

// Work files and folders of ours anywhere below the data folder, and what the
// folder holds, file by file with its size.
std::vector<std::string> WorkLeft(const std::string& data) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(data)) {
    const std::string name = entry.path().filename().string();
    // Matches folders as well as files, and returns bare names without the path. Contents lists
    // regular files only, so an empty work folder would be noticed here and not there.
    if (name.starts_with(".") || name == "temp.kit" || name == "KitFromDevice") found.push_back(name);
  }
  return found;
}
std::vector<std::string> Contents(const std::string& data) {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(data)) {
    // The program's own log grows with every run.
    if (entry.is_regular_file() && entry.path().filename() != "drumpads.log") {
      // An entry looks like "KitDefault/kit.txt 812". A change that keeps a file's size does not
      // show.
      files.push_back(fs::relative(entry.path(), data).string() + " " + std::to_string(entry.file_size()));
    }
  }
  // std::set_symmetric_difference needs both lists sorted.
  std::sort(files.begin(), files.end());
  return files;
}

TEST_F(ServerKitsTest, ADownloadedArchiveThatHoldsNoKitIsRefusedAndNothingIsKept) {
  FlakyKitServer server;
  server.ServeBuiltList();
  // Sounds, but no kit document: some megabytes that could be no kit.
  std::vector<ArchiveEntry> sounds;
  // Four entries of 4 MiB, 16 MiB unpacked, with names like those of real pad sounds. The missing
  // kit.txt is what makes the archive no kit.
  for (int i = 0; i < 4; ++i) sounds.push_back({"pads_1_a" + std::to_string(i) + ".wav", std::string(4 << 20, '\0')});
  MakeArchive(Path("nokit.zip"), sounds);
  // The list stays the real one and just the archive behind it changes, so the refusal has to come
  // from looking at the download.
  server.Replace(std::string(kKit) + ".zip", ReadAllOf(Path("nokit.zip")));
  const std::string row = kServerRows + kKit;
  Script script;
  script.Wait(6)
      .OpenKitsFirstTime()
      .Tap(kDialog + "/btnServerKits")
      .Wait(1)
      .Line("dump " + Path("before.json"))
      .Tap(row + "/Download")
      .Wait(2)
      .Expect(row + "/Download", "active", "true")
      .Expect(row + "/Used", "active", "false")
      .Expect("lblKitName", "text", "Belvaro");
  const Outcome outcome = RunScript(script, "--mirror " + server.Root());
  ASSERT_EQ(outcome.code, 0) << outcome.output;

  EXPECT_EQ(Toasts(outcome.output), std::vector<std::string>{"Download kit error!!"});
  EXPECT_TRUE(Sounds(kKit).empty()) << "nothing of the archive is kept";
  EXPECT_FALSE(fs::exists(Path("data") + "/" + kKit + "/kit.txt"));
  // Neither the downloaded archive nor a folder it was unpacked into may remain.
  EXPECT_EQ(WorkLeft(Path("data")), std::vector<std::string>{});
  const auto ids = UserKitIds();
  EXPECT_EQ(std::find(ids.begin(), ids.end(), kKit), ids.end()) << "not listed";
  EXPECT_FALSE(StoredHas("ActiveKit") && StoredText("ActiveKit") == kKit) << "not made active";
}

TEST_F(ServerKitsTest, ARefusedImportLeavesNothingBehind) {
  const std::string pads = R"("pads_1":{"a0":{"id":"pads_1_a0","color":2,"vol":100,"loop":false,"text":"Crash"}})";
  std::vector<ArchiveEntry> big;
  // Four entries of 16 MiB, 64 MiB unpacked. Zeros compress to very little, which the size check
  // below confirms.
  for (int i = 0; i < 4; ++i) big.push_back({"zero" + std::to_string(i) + ".wav", std::string(16 << 20, '\0')});
  std::vector<ArchiveEntry> notJson = big;
  // Cut off after "name": so that it does not parse. The document is the last entry, so an import
  // that unpacked in order would have written 64 MiB before it met the fault.
  notJson.push_back({"kit.txt", "{\"id\":\"Shared\",\"name\":"});
  std::vector<ArchiveEntry> noPads = big;
  // Valid JSON with an id and a name but no group of pads.
  noPads.push_back({"kit.txt", R"({"id":"Shared","name":"Shared"})"});
  MakeArchive(Path("nokit.zip"), big);
  MakeArchive(Path("notjson.zip"), notJson);
  MakeArchive(Path("nopads.zip"), noPads);
  ASSERT_LT(fs::file_size(Path("nokit.zip")), 1u << 20) << "a small archive of large entries";
  { std::ofstream(Path("text.zip")) << "not an archive at all"; }

  // The first run installs; the second imports the archives one by one.
  ASSERT_EQ(RunScript(Script().Wait(6).OpenKitsFirstTime()).code, 0);
  // Taken after a complete first run, so that the files the program installs for itself do not
  // count as changes. The settings file lies outside this folder and is checked on its own at the
  // end.
  const auto before = Contents(Path("data"));
  Script script;
  script.Wait(6).Tap("TopBar/btnKits").Wait(0.5);
  for (const char* file : {"nokit.zip", "notjson.zip", "nopads.zip", "text.zip"}) {
    // "pick" names the file that the next tap on Import receives, so it has to come before the
    // tap.
    script.Line("pick " + Path(file)).Tap(kDialog + "/btnImport").Wait(1);
  }
  const Outcome outcome = RunScript(script);
  ASSERT_EQ(outcome.code, 0) << outcome.output;

  EXPECT_EQ(Toasts(outcome.output), std::vector<std::string>(4, "File not supported")) << "each refusal is told";
  EXPECT_EQ(WorkLeft(Path("data")), std::vector<std::string>{}) << "nothing in KitFromDevice or anywhere";
  const auto after = Contents(Path("data"));
  std::vector<std::string> changed;
  // Collects what is in one list and not in the other: files added or removed, and a resized file
  // twice, once with its old size and once with its new one.
  std::set_symmetric_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(changed));
  EXPECT_EQ(changed, std::vector<std::string>{}) << "the data folder as it was";
  EXPECT_FALSE(StoredHas("countKiTFromDevice"));
}

TEST_F(ServerKitsTest, AKitSharedToAnArchiveIsImportedBackTwiceAndPlays) {
  // The space in the name is deliberate input: the share and pick lines have to carry the path
  // whole.
  const std::string archive = Path("Belvaro shared.zip");
  Script script;
  // Both imports come from one archive and keep the title "Belvaro", so the ids FromDevice1 and
  // FromDevice2 tell them apart. The board's label reads "Belvaro" for the default kit too and
  // cannot show which is active; the Delete button and the ActiveKit setting do.
  script.Wait(6)
      .OpenKitsFirstTime()
      .Line("share " + archive)
      .Tap(kUserRows + "DefaultKit/Share")
      .Wait(1)
      .Line("pick " + archive)
      .Tap(kDialog + "/btnImport")
      .Wait(2)
      .Expect(kUserRows + "FromDevice1/Title", "text", "Belvaro")
      .Expect(kUserRows + "FromDevice1/Delete", "interactable", "true")
      .Expect("lblKitName", "text", "Belvaro")
      .Line("pick " + archive)
      .Tap(kDialog + "/btnImport")
      .Wait(2)
      .Expect(kUserRows + "FromDevice2/Title", "text", "Belvaro")
      .Line("screenshot " + Path("imported.png"))
      .Tap(kUserRows + "FromDevice1/Use")
      .Wait(1)
      .Expect(kUserRows + "FromDevice1/Delete", "interactable", "false")
      .Tap(kDialog + "/btnClose")
      .Wait(1);
  // 13.5 s of waits and ten taps, about 13.67 s.
  const double tapAt = script.At();
  script.Tap("Groups/Pads1/a0").Wait(1);
  const Outcome outcome = RunScript(script, "--audio-capture '" + Path("capture.wav") + "'");
  ASSERT_EQ(outcome.code, 0) << outcome.output;

  ASSERT_TRUE(fs::exists(archive));
  const auto ids = UserKitIds();
  // The range below steps back two places from the end, which needs at least two ids.
  ASSERT_GE(ids.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(ids.end() - 2, ids.end()),
            (std::vector<std::string>{"FromDevice1", "FromDevice2"}))
      << "listed last, in the order imported";
  EXPECT_EQ(StoredText("ActiveKit"), "FromDevice1");
  for (const char* id : {"FromDevice1", "FromDevice2"}) {
    SCOPED_TRACE(id);
    auto document = Document(id);
    ASSERT_FALSE(document.is_discarded());
    EXPECT_EQ(document.value("name", ""), "Belvaro");
    // The two defaults differ, so documents that both lack an author do not pass as equal.
    EXPECT_EQ(document.value("author", ""), Document(kDefaultKitFolder).value("author", "?"));
    EXPECT_FALSE(Sounds(id).empty());
    // For FromDevice1 this compares a kit with itself; it counts for FromDevice2, whose sounds
    // must match the first import.
    EXPECT_EQ(Sounds(id), Sounds("FromDevice1"));
  }
  auto capture = AudioClip::Decode(Path("capture.wav"));
  ASSERT_TRUE(capture) << capture.error().message;
  EXPECT_GT(PeakBetween(**capture, tapAt, tapAt + 0.5), 0.02f) << "the imported kit's pad sounds";
}

TEST_F(ServerKitsTest, HostileAndForeignArchivesAreRefusedOnTheDialog) {
  const std::string pads = R"("pads_1":{"a0":{"id":"pads_1_a0","color":2,"vol":100,"loop":false,"text":"Crash"}})";
  // A document that is complete in itself, so that where it is packed with a bad entry the refusal
  // has to come from that entry.
  const std::string kit = R"({"id":"Shared","name":"Shared","author":"Someone",)" + pads + "}";
  // Well-formed JSON whose "extra" value is 300 arrays inside one another; the depth is its one
  // oddity.
  const std::string deep = R"({"id":"Shared","name":"Shared",)" + pads + R"(,"extra":)" + std::string(300, '[') +
                           std::string(300, ']') + "}";
  // Two steps up from a folder directly below data end in the test's own folder, so this is where
  // "../../climbed.wav" would land.
  const std::string outside = Path("climbed.wav");
  struct Case {
    const char* file;
    std::vector<ArchiveEntry> entries;
    const char* toast;  // the start of the toast, or "" for none
  };
  // Archives with a climbing path, an absolute path or a symbolic link (mode 0120777, its target
  // as the contents) give "File error " and a reason. The others give "File not support", among
  // them one whose kit.txt lies in a subfolder and not at the top.
  const std::vector<Case> cases = {
      {"climbing.zip", {{"kit.txt", kit}, {"../../climbed.wav", "evil"}}, "File error "},
      {"absolute.zip", {{"kit.txt", kit}, {Path("absolute.wav"), "evil"}}, "File error "},
      {"link.zip", {{"kit.txt", kit}, {"pads_1_a0.wav", "/etc/passwd", 0120777}}, "File error "},
      {"nokit.zip", {{"pads_1_a0.wav", "RIFF"}}, "File not support"},
      {"folder.zip", {{"Shared/kit.txt", kit}, {"Shared/pads_1_a0.wav", "RIFF"}}, "File not support"},
      {"nogroup.zip", {{"kit.txt", R"({"id":"Shared","name":"Shared","author":"Someone"})"}}, "File not support"},
      {"deep.zip", {{"kit.txt", deep}}, "File not support"},
      {"capitals.ZIP", {{"kit.txt", kit}}, "File not support"},
  };
  Script script;
  script.Wait(6).OpenKitsFirstTime();
  // The archives are made while the script is being written, so all of them exist before the
  // program starts.
  for (const Case& refused : cases) {
    MakeArchive(Path(refused.file), refused.entries);
    script.Line("pick " + Path(refused.file)).Tap(kDialog + "/btnImport").Wait(1);
  }
  { std::ofstream(Path("text.zip")) << "not an archive at all"; }
  script.Line("pick " + Path("text.zip")).Tap(kDialog + "/btnImport").Wait(1);
  script.Line("dump " + Path("after.json"));
  const Outcome outcome = RunScript(script);
  ASSERT_EQ(outcome.code, 0) << outcome.output;

  std::vector<std::string> expected;
  for (const Case& refused : cases) {
    if (*refused.toast) expected.push_back(refused.toast);
  }
  // For text.zip, which is picked last and is not in the table.
  expected.push_back("File not support");
  const auto toasts = Toasts(outcome.output);
  // Fatal, because the loop below uses one index for both lists. Eight cases and text.zip make
  // nine toasts.
  ASSERT_EQ(toasts.size(), expected.size()) << outcome.output;
  for (std::size_t i = 0; i < toasts.size(); ++i) {
    EXPECT_TRUE(toasts[i].starts_with(expected[i])) << toasts[i];
    // "File error " alone is not enough: some text must follow it.
    if (expected[i] == "File error ") {
      EXPECT_GT(toasts[i].size(), expected[i].size()) << "with why";
    }
  }
  EXPECT_NE(outcome.output.find("nest"), std::string::npos) << "the deep document is logged";
  EXPECT_FALSE(fs::exists(outside));
  EXPECT_FALSE(fs::exists(Path("absolute.wav")));
  EXPECT_FALSE(StoredHas("countKiTFromDevice"));
  for (const auto& entry : fs::directory_iterator(Path("data"))) {
    EXPECT_FALSE(entry.path().filename().string().starts_with("FromDevice")) << entry.path();
  }
  std::ifstream dump(Path("after.json"));
  // The dump was taken after the last import, so a row of a refused kit would be named in it.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(dump), {}).find("FromDevice"), std::string::npos);
  EXPECT_TRUE(fs::exists(Path("data") + "/" + kDefaultKitFolder + "/kit.txt"));
}

}  // namespace
}  // namespace dp
