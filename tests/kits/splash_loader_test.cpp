/*
 * Plays whole launches of the loading screen on a stepped engine and checks what they leave in the
 * data folder, the settings store and the Java bridge calls. A test prepares content, settings or
 * device facts, then calls Launch(), which steps frames until the DrumPads screen replaces
 * Installer and leaves that frame's number in boardFrame. The data folder carries over between
 * launches of one test, so a second Launch() plays a later start. The last test instead steps a
 * LoadingScene by itself.
 */
#include "kits/splash_loader.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "board/native_audio_android.h"
#include "kits/loading_scene.h"
#include "kits_fixture.h"
#include "services/files/files.h"
#include "services/l10n/localization.h"
#include "services/log/log.h"
#include "services/ui/text_label.h"

namespace dp {
namespace {

// One line of the install list: source is a path under the content folder, dest a path under the
// data folder, and text what the source file is filled with.
struct Entry {
  std::string source;
  std::string dest;
  std::string text;
};

// Four entries make each file worth 25 percent, which the expected progress texts rely on. The kit
// document has to stay first, because the restore test compares with kEntries[0].
const std::vector<Entry> kEntries = {
    {"files/1.txt", "KitDefault/kit.txt", "{\"id\":\"DefaultKit\"}"},
    {"files/2.wav", "KitDefault/pads_1_a0.wav", "RIFF-a0"},
    {"files/3.ogg", "songs/Song One.ogg", "OggS-1"},
    {"files/4.png", "sounds/edm drum/kick.png", "PNG-kick"},
};

// Well-formed, but different from the shipped kit.txt, so an overwrite shows up in the text.
const std::string kUserDocument = R"({"id":"DefaultKit","name":"Mine","pads_1":{}})";

class SplashLoaderTest : public KitsTest {
 protected:
  // The KitsTest base is already built here, so each test body starts with the four-entry list in
  // place.
  SplashLoaderTest() { WriteInstallList(kEntries); }

  void WriteInstallList(const std::vector<Entry>& entries, bool withFiles = true) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& entry : entries) {
      list.push_back({{"source", entry.source}, {"dest", entry.dest}});
      if (withFiles) WriteContent(entry.source, entry.text);
    }
    WriteContent("install_list.json", list.dump());
  }

  // One launch of the program up to the board screen; the progress texts
  // seen on the way, one a frame.
  std::vector<std::string> Launch(int maxFrames = 3000, double frameSeconds = 0.02) {
    NewEngine();
    // The flag is static and keeps its value from an earlier launch in this process, so it is put
    // back before the screen is loaded.
    NativeAudioAndroid::isInit = false;
    engine->RegisterScreen("Installer", [this](Node& screen) {
      Node& label = screen.AddChild("txtProgress");
      auto& loader = screen.AddChild("SplashLoader").Add<SplashLoader>();
      loader.txtProgress = &label.Add<TextLabel>();
      loader.playSound = [this] { ++soundsPlayed; };
      splash = &loader;
      progressLabel = label.Get<TextLabel>();
    });
    engine->RegisterScreen("DrumPads", [](Node& screen) { screen.AddChild("Board"); });
    EXPECT_TRUE(engine->LoadScreen("Installer"));
    std::vector<std::string> texts;
    // Cleared so that a launch that never reaches the board cannot pass on the frame number of the
    // one before.
    boardFrame = -1;
    for (int frame = 0; frame < maxFrames; ++frame) {
      engine->Step(frameSeconds);
      // Checked before the label is read: progressLabel points into the Installer screen and must
      // not be followed once the board has replaced it.
      if (engine->ScreenName() == "DrumPads") {
        boardFrame = frame;
        break;
      }
      const std::string& shown = progressLabel->text;
      // A percentage that stays up for several frames is kept once, and an empty label is skipped.
      if (!shown.empty() && (texts.empty() || texts.back() != shown)) texts.push_back(shown);
      // Reached on the last frame only when the loop did not break; by default that is 3000 frames
      // of 0.02 s, or 60 s. The failure does not end the test, so callers still check boardFrame.
      if (frame + 1 == maxFrames) ADD_FAILURE() << "the board screen was never let in";
    }
    return texts;
  }

  // This overload throws when the file is missing, so a vanished file fails the test as well.
  std::filesystem::file_time_type WriteTime(const std::string& relative) {
    return std::filesystem::last_write_time(std::filesystem::path(dataDir) / relative);
  }

  // Where the native player's "Init" is among the bridge calls, or -1.
  int NativeInitAt() const {
    const auto& calls = bridge->Calls();
    for (std::size_t i = 0; i < calls.size(); ++i) {
      // The ads bridge has an "Init" of its own, so the class name must match too.
      if (calls[i].className == NativeAudioAndroid::classJavaBridge && calls[i].method == "Init") {
        return static_cast<int>(i);
      }
    }
    return -1;
  }

  std::vector<std::string> Toasts() const {
    std::vector<std::string> toasts;
    for (const auto& call : bridge->CallsOf("ShowToast")) {
      if (!call.args.empty()) {
        if (const auto* text = std::get_if<std::string>(&call.args[0])) toasts.push_back(*text);
      }
    }
    return toasts;
  }

  // Adds up over all launches of a test.
  int soundsPlayed = 0;
  int boardFrame = -1;
  // Weak because the loader belongs to the Installer screen and can be gone when Launch() returns;
  // test it before use.
  WeakHandle<SplashLoader> splash;
  TextLabel* progressLabel = nullptr;
};

TEST_F(SplashLoaderTest, FirstStartCopiesEverythingWithMovingProgressThenLetsTheBoardIn) {
  LogCapture log;
  auto texts = Launch();

  ASSERT_GE(boardFrame, 0);
  // Each quarter has to be visible at the end of some frame, so copying all four files within one
  // step would fail here.
  EXPECT_EQ(texts, (std::vector<std::string>{"Loading ... 0%", "Loading ... 25%", "Loading ... 50%", "Loading ... 75%",
                                             "Loading ... 100%"}));
  for (const auto& entry : kEntries) EXPECT_EQ(ReadData(entry.dest), entry.text) << entry.dest;
  EXPECT_TRUE(log.Has("Copying data drum 2 OK!"));
  EXPECT_EQ(soundsPlayed, 1);
  EXPECT_GE(NativeInitAt(), 0);
  EXPECT_NE(engine->Screen().Find("Board"), nullptr);

  // Read before OpenStore(), because the launch number may still be waiting in memory for a flush.
  EXPECT_EQ(store->GetInt("AppShowGameOpen"), 1);
  EXPECT_EQ(store->GetInt("ShowRateUsDialog"), 1);
  // The install flag reached the file: a killed app keeps it.
  OpenStore();
  // 2 stands for a complete install; after a failed entry the key is absent.
  EXPECT_EQ(store->GetInt("IsDoneAndCopyingZip"), 2);
}

TEST_F(SplashLoaderTest, LaterStartCopiesOnlyWhatIsMissing) {
  Launch();
  OpenStore();
  WriteData("KitDefault/kit.txt", kUserDocument);
  std::filesystem::remove(std::filesystem::path(dataDir) / "songs/Song One.ogg");
  // A repeated copy would leave the same text in this file, so only its write time can show that
  // it was left alone.
  auto untouchedTime = WriteTime("KitDefault/pads_1_a0.wav");
  auto changedTime = WriteTime("KitDefault/kit.txt");

  LogCapture log;
  Launch();
  EXPECT_EQ(ReadData("songs/Song One.ogg"), "OggS-1");
  EXPECT_EQ(ReadData("KitDefault/kit.txt"), kUserDocument);
  EXPECT_EQ(WriteTime("KitDefault/pads_1_a0.wav"), untouchedTime);
  EXPECT_EQ(WriteTime("KitDefault/kit.txt"), changedTime);
  EXPECT_TRUE(log.Has("Copying data drum 2 OK!"));
  EXPECT_EQ(store->GetInt("IsDoneAndCopyingZip"), 2);
}

// The 0.01 s pause after each present entry is kept as time, not rounded up
// to a frame: 40 present entries cost 0.4 s at any frame rate.
TEST_F(SplashLoaderTest, LaterStartPassesSeveralPresentEntriesInOneFrame) {
  std::vector<Entry> many;
  for (int i = 1; i <= 40; ++i)
    many.push_back({"files/" + std::to_string(i) + ".txt", "Many/" + std::to_string(i), "x"});
  WriteInstallList(many);
  // Rounding each pause up to a frame would make 40 entries cost 0.8 s at 0.02 and 2 s at 0.05,
  // well past the upper limit below.
  for (const double frameSeconds : {0.02, 0.05}) {
    SCOPED_TRACE(frameSeconds);
    // The first launch completes the install, and the second, which finds all 40 files present, is
    // the one measured.
    Launch(3000, frameSeconds);
    ASSERT_EQ(store->GetInt("IsDoneAndCopyingZip"), 2);
    Launch(3000, frameSeconds);
    ASSERT_GE(boardFrame, 0);
    // 0.5 s + 0.4 s of pauses + 0.7 s, and a frame or two for the list and the screen change.
    const double seconds = boardFrame * frameSeconds;
    // The small allowance covers rounding in the product. At 0.05 s a frame the limits of 1.6 and
    // 1.75 s mean frames 32 to 35, at 0.02 s frames 80 to 83.
    EXPECT_GE(seconds, 1.6 - 1e-9);
    EXPECT_LE(seconds, 1.6 + 3 * frameSeconds);
    EXPECT_EQ(store->GetInt("IsDoneAndCopyingZip"), 2);
  }
}

TEST_F(SplashLoaderTest, FailedEntryKeepsTheInstallIncompleteSoTheNextStartCopiesWhatIsMissing) {
  // The third of four sources is taken away, so the fourth entry shows whether copying goes on
  // after a failure.
  std::filesystem::remove(std::filesystem::path(contentDir) / "files/3.ogg");
  LogCapture log;
  Launch();
  EXPECT_GE(boardFrame, 0) << "a missing file never stops the launch";
  EXPECT_TRUE(log.Has(LogLevel::Error, "Error copy file://" + contentDir + "/files/3.ogg"));
  EXPECT_FALSE(store->Has("IsDoneAndCopyingZip"));
  EXPECT_EQ(ReadData("sounds/edm drum/kick.png"), "PNG-kick");

  WriteContent("files/3.ogg", "OggS-1");
  // The install is still incomplete at the next start, yet this changed file must count as
  // present.
  WriteData("KitDefault/kit.txt", kUserDocument);
  Launch();
  EXPECT_EQ(ReadData("KitDefault/kit.txt"), kUserDocument) << "a file that is there is whole and stays";
  EXPECT_EQ(ReadData("songs/Song One.ogg"), "OggS-1");
  EXPECT_EQ(store->GetInt("IsDoneAndCopyingZip"), 2);
}

// A new or reset settings store (the corrupt-file recovery included) starts
// the install over: it still never overwrites the user's work.
TEST_F(SplashLoaderTest, AResetSettingsStoreNeverOverwritesTheUsersFiles) {
  Launch();
  WriteData("KitDefault/kit.txt", kUserDocument);
  WriteData("KitDefault/pads_1_a0.wav", "RIFF-my-own-sound");
  store->Delete("IsDoneAndCopyingZip");
  // Flushed so that the settings file lacks the flag too, not just the store in memory.
  ASSERT_TRUE(store->Flush());
  Launch();
  EXPECT_EQ(ReadData("KitDefault/kit.txt"), kUserDocument);
  EXPECT_EQ(ReadData("KitDefault/pads_1_a0.wav"), "RIFF-my-own-sound");
  EXPECT_EQ(store->GetInt("IsDoneAndCopyingZip"), 2);
}

TEST_F(SplashLoaderTest, HalfWrittenFilesGoAndABrokenDefaultKitDocumentIsRestored) {
  // A child that ends at once and is waited for yields a process id without a running owner, so
  // the temporary file named after it looks left behind by a program that is gone.
  const pid_t ended = ::fork();
  // _exit skips the exit handlers and the flushing of output buffers that the child inherited from
  // the test program.
  if (ended == 0) ::_exit(0);
  ::waitpid(ended, nullptr, 0);
  const std::string half = "KitDefault/pads_1_a0.wav.tmp-" + std::to_string(ended) + "-0";
  WriteData(half, "RIFF-half");
  // Cut off after the comma, so the file is present but does not parse; presence alone must not be
  // enough to keep it.
  WriteData("KitDefault/kit.txt", "{\"id\":\"DefaultKit\",");
  Log::SetQuiet(true);
  Launch();
  Log::SetQuiet(false);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dataDir) / half));
  EXPECT_EQ(ReadData("KitDefault/kit.txt"), kEntries[0].text);
  std::vector<std::string> aside;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(dataDir) / "KitDefault")) {
    if (entry.path().filename().string().starts_with("kit.txt.broken-")) aside.push_back(entry.path().string());
  }
  // Has to be an ASSERT, since aside[0] is read next.
  ASSERT_EQ(aside.size(), 1u) << "the broken document is kept for the user";
  EXPECT_EQ(Files::ReadText(aside[0]).value_or(""), "{\"id\":\"DefaultKit\",");
  EXPECT_EQ(Toasts(), std::vector<std::string>{"The default kit could not be read and was restored"});
}

TEST_F(SplashLoaderTest, ADataFolderThatCannotBeWrittenIsToldToTheUser) {
  std::filesystem::remove_all(dataDir);
  // The path climbs from the content folder to where dataDir was. A plain file there blocks
  // creating anything beneath it, even for root, whom removed permissions would not stop.
  WriteContent("../data", "a file where the data folder should be");
  Log::SetQuiet(true);
  Launch();
  Log::SetQuiet(false);
  EXPECT_GE(boardFrame, 0);
  EXPECT_EQ(Toasts(), std::vector<std::string>{"The data folder cannot be written: " + dataDir});
  EXPECT_FALSE(store->Has("IsDoneAndCopyingZip"));
}

TEST_F(SplashLoaderTest, EmptyListShowsHundredAtOnceAndLetsTheBoardInAfterTheTwoWaits) {
  WriteInstallList({});
  auto texts = Launch();
  EXPECT_EQ(texts, (std::vector<std::string>{"Loading ... 100%"}));
  // An empty list is still a complete install, unlike one that cannot be read.
  EXPECT_EQ(store->GetInt("IsDoneAndCopyingZip"), 2);
  // 0.5 s + 0.7 s of 20 ms frames, and a frame or two for the list and the screen change.
  EXPECT_GE(boardFrame, 60);
  EXPECT_LE(boardFrame, 66);
}

TEST_F(SplashLoaderTest, UnreadableInstallListIsRefusedAndNeverMarksTheInstallComplete) {
  // In turn an entry without dest, text that is not JSON, and an object where an array is
  // expected. The source files/1.txt does exist, so the first is refused for its shape and not for
  // a missing file.
  for (const char* text : {"[{\"source\":\"files/1.txt\"}]", "{not json", "{\"source\":\"a\",\"dest\":\"b\"}"}) {
    SCOPED_TRACE(text);
    WriteContent("install_list.json", text);
    LogCapture log;
    Launch();
    EXPECT_GE(boardFrame, 0);
    EXPECT_TRUE(log.Has(LogLevel::Error, "Install list"));
    EXPECT_FALSE(store->Has("IsDoneAndCopyingZip"));
    EXPECT_FALSE(DataExists("KitDefault/kit.txt"));
  }
}

TEST_F(SplashLoaderTest, EvenLaunchesShowTheHouseInterstitial) {
  for (int launch = 1; launch <= 3; ++launch) {
    SCOPED_TRACE(launch);
    Launch();
    // With the loader gone the comparison is launch with itself, and the stored count on the next
    // line does the checking.
    EXPECT_EQ(splash ? splash->appOpen : launch, launch);
    EXPECT_EQ(store->GetInt("AppShowGameOpen"), launch);
    // The bridge counts are for one launch: launches 1, 2 and 3 give 0, 1 and 0 interstitials.
    EXPECT_EQ(bridge->CallsOf("ShowHouseAdsInterstitial").size(), launch % 2 == 0 ? 1u : 0u);
    EXPECT_EQ(bridge->CallsOf("ShowBanner").size(), 1u);
    EXPECT_EQ(bridge->CallsOf("ShowRateGooglePlayCore").size(), 1u);
    EXPECT_EQ(bridge->CallsOf("CheckAppUpdateVersion").size(), 1u);
    // The launch number waits for the board's next flush.
    ASSERT_TRUE(store->Flush());
    OpenStore();
  }
}

TEST_F(SplashLoaderTest, DelayedStepStartsTheAdsBridgeThenTheNativePlayer) {
  Launch();
  std::vector<std::string> order;
  std::size_t nativeAt = 0;
  for (std::size_t i = 0; i < bridge->Calls().size(); ++i) {
    if (bridge->Calls()[i].className == NativeAudioAndroid::classJavaBridge) {
      // The size of order at this moment is the number of wanted ads calls made earlier, so 2
      // means after "Init" and "SetOrientationGame".
      if (static_cast<int>(i) == NativeInitAt()) nativeAt = order.size();
      continue;
    }
    const std::string& method = bridge->Calls()[i].method;
    for (const char* wanted : {"Init", "SetOrientationGame", "CreateBannerAds", "HideBanner", "CreateRewardVideo",
                               "CreateHouseAdsInterstitial", "CreateInterstitialAds"}) {
      if (method == wanted) order.push_back(method);
    }
  }
  EXPECT_EQ(order,
            (std::vector<std::string>{"Init", "SetOrientationGame", "CreateBannerAds", "HideBanner",
                                      "CreateRewardVideo", "CreateHouseAdsInterstitial", "CreateInterstitialAds"}));
  EXPECT_EQ(nativeAt, 2u) << "the native player starts between the orientation and the banner";
  auto banner = bridge->CallsOf("CreateBannerAds");
  ASSERT_EQ(banner.size(), 1u);
  EXPECT_EQ(banner[0].args, (BridgeArgs{std::string("BANNER"), std::string("ATAS_KANAN")}));
}

TEST_F(SplashLoaderTest, LanguageFollowsTheSystemAndPreviewForcesIndonesian) {
  struct Case {
    std::string system;
    RunMode mode;
    std::string language;
  };
  // French stands for a language without its own choice and falls back to English; preview mode
  // overrides the system language.
  for (const Case& c : {Case{"Indonesian", RunMode::Device, "Indonesian"}, Case{"English", RunMode::Device, "English"},
                        Case{"French", RunMode::Device, "English"}, Case{"English", RunMode::Preview, "Indonesian"}}) {
    SCOPED_TRACE(c.system);
    DeviceFacts facts = Device::Instance().Facts();
    facts.systemLanguage = c.system;
    facts.runMode = c.mode;
    Device::Instance().SetFacts(facts);
    // Equal to none of the expected languages, so a case cannot pass on what the case before it
    // left.
    Localization::Instance().SetLanguage("none");
    Launch();
    EXPECT_EQ(Localization::Instance().Language(), c.language);
  }
}

TEST_F(SplashLoaderTest, LoadingSceneCountsTheLaunchAndOpensTheMenuAfterThreeAndAHalfSeconds) {
  // One earlier launch makes this one number 2, which is even and so brings the interstitial.
  store->SetInt("AppShowGameOpen", 1);
  int menuFrame = -1;
  engine->RegisterScreen("MainMenu", [](Node& screen) { screen.AddChild("Menu"); });
  engine->Screen().AddChild("Loading").Add<LoadingScene>();
  for (int frame = 0; frame < 400 && menuFrame < 0; ++frame) {
    engine->Step(0.02);
    if (engine->ScreenName() == "MainMenu") menuFrame = frame;
  }
  // 3.5 s is 175 steps of 0.02 s, and the 175th step is frame 174 because frames count from 0. A
  // menu that never opens leaves -1 and fails here.
  EXPECT_GE(menuFrame, 174);
  EXPECT_LE(menuFrame, 178);
  auto banner = bridge->CallsOf("CreateBannerAds");
  ASSERT_EQ(banner.size(), 1u);
  EXPECT_EQ(banner[0].args, (BridgeArgs{std::string("BANNER"), std::string("BAWAH_TENGAH")}));
  EXPECT_EQ(bridge->CallsOf("ShowHouseAdsInterstitial").size(), 1u) << "launch 2 is even";
  EXPECT_EQ(bridge->CallsOf("ShowRateUsDialog").size(), 1u);
  // Opening the store again shows that the scene wrote both values to the file.
  OpenStore();
  EXPECT_EQ(store->GetInt("AppShowGameOpen"), 2);
  EXPECT_EQ(store->GetInt("ShowRateUsDialog"), 0);
}

}  // namespace
}  // namespace dp
