// The kit dialog's server rows while a kit downloads, on the real board screen.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "kits/content_mirrors.h"
#include "kits/item_kit_url.h"
#include "platform/api_ads.h"
#include "services/device/device.h"
#include "services/ui/rect_transform.h"
#include "services/ui/text_label.h"
#include "shell_fixture.h"
#include "support/flaky_kit_server.h"

namespace dp {
namespace {

// The server row that the test downloads, and the id expected as the active kit afterwards.
constexpr const char* kKit = "KitBatuCadas";

class KitDialogDownload : public ShellTest {
 protected:
  // The server, the mirrors and the engine are in place before ShellTest::SetUp builds the screen
  // on them.
  void SetUp() override {
    server.ServeBuiltList();
    ContentMirrors::SetRoots({server.Root(), server.Root()});
    WebOptions options;
    options.noProxy = "*";
    KitController::SetWebOptions(options);
    DeviceFacts facts = Device::Instance().Facts();
    facts.networkReachable = true;
    Device::Instance().SetFacts(facts);
    bridge->SetResult("IsRewardReady", true);
    // A window loop: frames do not wait for the transfer.
    engine.reset();
    // The old engine is destroyed before its successor is built, so the two never exist together.
    engine = std::make_unique<Engine>(EngineOptions{.isHeadless = false, .targetFrameRate = 50});
    ApiAds::Reset();
    EXPECT_TRUE(ApiAds::Init());
    ShellTest::SetUp();
  }
  void TearDown() override {
    // Bodies still held are let go first, so a test that failed half way does not leave a transfer
    // waiting during the teardown.
    server.Release();
    ContentMirrors::Reset();
    KitController::SetWebOptions({});
    ShellTest::TearDown();
  }

  // The 20 second limit uses the real clock, because the transfer does not follow the engine's
  // time. Returns false when the limit passes without done becoming true.
  bool StepRealUntil(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      engine->Step(0.02);
      std::this_thread::yield();
    }
    return done();
  }
  // Null until the server's list has arrived, so callers wait for a row first.
  ItemKitURL* Row() {
    ItemKitURL** row = kits->listKitURL.Find(kKit);
    return row ? *row : nullptr;
  }

  FlakyKitServer server;
};

TEST_F(KitDialogDownload, TheRowShowsHowFarTheArchiveHasComeThenTheKitOnTheUserTab) {
  dialogs->ShowKitDialog(true);
  kitDialog->OnClickListKits();
  ASSERT_TRUE(StepRealUntil([&] { return Row() != nullptr; }));
  Node& row = Row()->GetNode();
  Node& loading = *row.FindChild("Loading");
  Node& fill = *loading.FindDescendant("Fill");
  const TextLabel& caption = *loading.FindDescendant("Label")->Get<TextLabel>();
  const float barWidth = RectTransform::Of(*loading.FindDescendant("Bar")).size.x;

  // Held before the click, so the download stops about half way and the loading state can be
  // examined at leisure.
  server.HoldBodies();
  row.FindChild("Download")->Get<Button>()->Click();
  // Stands in for the platform's report that the reward ad was closed, after which the download
  // goes on.
  Engine::SendMessage("AdsPlatformController", "Android_OnRewardClosed", "1");
  ASSERT_TRUE(StepRealUntil([&] { return Row()->Progress().value_or(0) >= 0.49f; }));
  // One more frame lets the row draw the progress just reached.
  engine->Step(0.02);
  EXPECT_TRUE(loading.IsActiveInHierarchy());
  EXPECT_FALSE(row.FindChild("Download")->IsActiveSelf());
  EXPECT_TRUE(caption.text == "Loading 49%" || caption.text == "Loading 50%") << caption.text;
  // The fill may miss half of the bar by 2 percent of its width, which covers a stop at 49
  // percent.
  EXPECT_NEAR(RectTransform::Of(fill).size.x, barWidth / 2, barWidth / 50);
  EXPECT_FLOAT_EQ(RectTransform::Of(fill).localPosition.x, 0) << "the fill grows from the bar's left end";

  server.Release();
  ASSERT_TRUE(StepRealUntil([&] { return Row()->GetState() != ItemKitURL::State::Loading; }));
  engine->Step(0.02);
  EXPECT_TRUE(row.FindChild("Used")->IsActiveSelf());
  EXPECT_FALSE(loading.IsActiveSelf());
  EXPECT_TRUE(kits->scrollUserKit->IsActiveSelf()) << "the dialog shows the new kit on the user tab";
  EXPECT_EQ(kits->KitActiveID, kKit);
}

}  // namespace
}  // namespace dp
