#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "catalogue_fixture.h"
#include "content_server/content_server.h"
#include "kits/item_kit_url.h"
#include "services/files/files.h"
#include "support/flaky_kit_server.h"

namespace dp {

// The catalogue on a screen whose device is online, with a rewarded video
// that the test answers.
class ServerKitsTest : public CatalogueTest {
 protected:
  ServerKitsTest() {
    DeviceFacts facts = Device::Instance().Facts();
    facts.networkReachable = true;
    Device::Instance().SetFacts(facts);
    EXPECT_TRUE(ApiAds::Init());
    bridge->SetResult("IsRewardReady", true);
  }

  void UseMirror(const std::string& root) { ContentMirrors::SetRoots({root, root}); }

  ItemKitURL* Row(const std::string& id) {
    ItemKitURL** row = kits ? kits->listKitURL.Find(id) : nullptr;
    return row ? *row : nullptr;
  }
  // The server list arrives.
  ItemKitURL& WaitForRow(const std::string& id) {
    EXPECT_TRUE(StepUntil([&] { return Row(id) != nullptr; })) << id << " never listed";
    return *Row(id);
  }

  void PressDownload(ItemKitURL& row) { row.GetNode().FindChild("Download")->Get<Button>()->Click(); }
  // The video closes; "1" when its reward was earned.
  void CloseVideo(const char* earned) {
    Engine::SendMessage("AdsPlatformController", "Android_OnRewardClosed", earned);
    Step();
  }
  // Presses "Download", earns the reward and waits until the row is no longer busy.
  void Download(ItemKitURL& row) {
    PressDownload(row);
    CloseVideo("1");
    EXPECT_TRUE(StepUntil([&] { return row.GetState() != ItemKitURL::State::Loading; }));
  }

  // Steps a real-time engine (one that does not wait for work in flight)
  // until done() holds or 20 s have passed.
  bool StepRealUntil(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      engine->Step(0.02);
      ++realFrames;
      std::this_thread::yield();
    }
    return done();
  }
  int realFrames = 0;
};

}  // namespace dp
