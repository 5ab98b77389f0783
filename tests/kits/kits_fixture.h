/*
 * Gives kit tests a small world of their own: two temporary folders, a settings store, a headless
 * engine and a recording bridge. The constructor points process-wide services such as Prefs,
 * Bridge and KitController at this fixture's members, and the destructor clears those that would
 * otherwise still refer to them. Within a test, OpenStore and NewEngine each replace one part to
 * imitate a restart, while StepUntil drives the engine until a condition holds.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/json_data.h"
#include "kits/app_utils.h"
#include "kits/content_mirrors.h"
#include "kits/kit_controller.h"
#include "kits/packaged_folder.h"
#include "platform/ads_platform_controller.h"
#include "platform/api_ads.h"
#include "platform/prefs.h"
#include "services/bridge/bridge.h"
#include "services/bridge/recording_bridge.h"
#include "services/device/device.h"
#include "services/engine/engine.h"
#include "services/files/files.h"
#include "services/store/settings_store.h"
#include "services/web/web_client.h"

namespace dp {

// A kit document with every pad of the groups asked for.
inline JsonData MakeKit(const std::string& id, bool withGroup1 = true, bool withGroup2 = true) {
  JsonData kit;
  kit.id = id;
  kit.name = id + " name";
  kit.author = "Maker";
  // Pads differ by their name, and c4 is the one pad whose fourth field is true.
  auto fill = [](PadGroup& group) {
    for (Pad pad : kAllPads) group.At(pad) = JsonItemPad{std::string(PadName(pad)), 2, 80, pad == Pad::c4, "x"};
  };
  // emplace() creates the group and returns it to be filled; a group not asked for stays without a
  // value, which differs from a group of blank pads.
  if (withGroup1) fill(kit.pads_1.emplace());
  if (withGroup2) fill(kit.pads_2.emplace());
  return kit;
}

// A fresh launch: an empty data folder, a packaged content folder the test
// fills, a settings store on a temporary file, a headless engine (each frame
// waits for the requests in flight) and the Java side recorded.
class KitsTest : public ::testing::Test {
 protected:
  KitsTest() {
    // The process id keeps test programs that run side by side apart. The suite's name is not part
    // of the path, so equally named tests of two suites share it within one process; they run in
    // turn, and remove_all below clears what an earlier one left.
    root = std::filesystem::temp_directory_path() / ("kits_test_" + std::to_string(::getpid()) + "_" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root);
    dataDir = (root / "data").string();
    contentDir = (root / "content").string();
    std::filesystem::create_directories(dataDir);
    std::filesystem::create_directories(contentDir);
    AppUtils::SetPersistentDataPath(dataDir);
    PackagedFolder::SetPath(contentDir);
    WebClient::Instance().SetAllowedRoots({contentDir, dataDir});
    WebOptions options;
    options.noProxy = "*";
    options.connectTimeoutSeconds = 5;
    KitController::SetWebOptions(options);
    KitController::SetDailyLimit(KitController::DailyLimit::OncePerDay);
    // The lambda reads the member at each call, so a test moves to another day by assigning
    // `today`. It holds `this`, which is why the destructor replaces it.
    KitController::SetToday([this] { return today; });
    ContentMirrors::Reset();

    DeviceFacts facts;
    facts.screenWidth = 1920;
    facts.screenHeight = 1080;
    Device::Instance().SetFacts(facts);
    Device::Instance().SetUrlOpener([](const std::string&) -> Status { return {}; });
    ApiAds::Reset();
    AdsPlatformController::SetTemplate({});
    Bridge::SetCurrent(bridge);
    // The folder `root` has to exist by now, because the store's file is created directly in it.
    OpenStore();
    NewEngine();
  }

  ~KitsTest() override {
    // The engine goes first, while the preferences, store and bridge that its nodes may use still
    // exist.
    engine.reset();
    Prefs::SetCurrent(nullptr);
    store.reset();
    Bridge::SetCurrent(nullptr);
    ApiAds::Reset();
    KitController::SetToday({});
    ContentMirrors::Reset();
    std::filesystem::remove_all(root);
  }

  // Closes the store without flushing, as a killed app would, and opens it again.
  void OpenStore() {
    // Prefs is given a bare pointer, so it is emptied before the store behind it is destroyed. If
    // opening fails, the ASSERT leaves only this method, and Prefs stays null.
    Prefs::SetCurrent(nullptr);
    store.reset();
    auto opened = SettingsStore::Open((root / "settings.sqlite3").string());
    ASSERT_TRUE(opened) << opened.error().message;
    store = std::move(*opened);
    Prefs::SetCurrent(store.get());
  }

  void NewEngine() {
    engine.reset();
    // 50 frames a second match the 0.02 s that Step and StepUntil pass for each frame.
    engine = std::make_unique<Engine>(EngineOptions{.isHeadless = true, .targetFrameRate = 50});
    ApiAds::Reset();
    // Calls recorded under the previous engine are dropped, so later checks see those of the new
    // launch alone.
    bridge->Clear();
  }

  void Step(int frames = 1, double seconds = 0.02) {
    for (int i = 0; i < frames; ++i) engine->Step(seconds);
  }
  // Steps until done() holds, at most maxFrames frames; false when it never did.
  bool StepUntil(const std::function<bool()>& done, int maxFrames = 2000) {
    // The condition is asked before each frame, so one that already holds costs no frame; the call
    // after the loop judges the last frame. The default of 2000 frames is 40 s of engine time.
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      engine->Step(0.02);
    }
    return done();
  }

  void WriteContent(const std::string& relative, const std::string& text) {
    std::filesystem::path path = std::filesystem::path(contentDir) / relative;
    std::filesystem::create_directories(path.parent_path());
    ASSERT_TRUE(Files::WriteText(path.string(), text));
  }
  void WriteData(const std::string& relative, const std::string& text) {
    std::filesystem::path path = std::filesystem::path(dataDir) / relative;
    std::filesystem::create_directories(path.parent_path());
    ASSERT_TRUE(Files::WriteText(path.string(), text));
  }
  std::string ReadData(const std::string& relative) {
    auto text = Files::ReadText((std::filesystem::path(dataDir) / relative).string());
    // A file that can't be read gives a marker text, so a comparison fails with a readable
    // message.
    return text ? *text : std::string("<missing>");
  }
  bool DataExists(const std::string& relative) {
    return std::filesystem::exists(std::filesystem::path(dataDir) / relative);
  }

  std::filesystem::path root;
  std::string dataDir;
  std::string contentDir;
  std::string today = "2024-05-01";
  std::unique_ptr<SettingsStore> store;
  std::shared_ptr<RecordingBridge> bridge = std::make_shared<RecordingBridge>();
  std::unique_ptr<Engine> engine;
};

}  // namespace dp
