/*
 * Calls the desktop ads class by name through the current Bridge, as the app would, and watches
 * what comes out: toast nodes, messages to a named node, opened addresses and log lines. The
 * fixture connects those ends before each test and lets go of the sink and the bridge afterwards.
 * The toast and reward tests advance the engine with Step, which fixes the frame in which an
 * effect may appear.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "host/ads/desktop_ads.h"
#include "services/bridge/bridge_messages.h"
#include "services/bridge/bridge_registry.h"
#include "services/device/device.h"
#include "services/engine/engine.h"
#include "services/log/log.h"
#include "services/ui/text_label.h"

namespace dp {
namespace {

constexpr const char* kClass = "org.example.ads.Bridge";

// Stands for the app's ad controller: remembers the reward reports and when.
class RewardReceiver : public Component {
 public:
  RewardReceiver() {
    RegisterMethod("Android_OnRewardClosed", [this](const std::string& text) {
      reports.push_back(text);
      // Read inside the handler, the count tells which Step delivered the report.
      frame = Engine::Current().FrameCount();
    });
  }
  std::vector<std::string> reports;
  std::uint64_t frame = 0;
};

class DesktopAdsTest : public ::testing::Test {
 protected:
  DesktopAdsTest() {
    RegisterDesktopAds(*registry, kClass, {"https://example.org/privacy", "https://example.org/store", ""});
    Bridge::SetCurrent(registry);
    // As the program wires it: a message from the host goes straight to the named object.
    BridgeMessages::SetSink([](const std::string& object, const std::string& method, const std::string& text) {
      if (Node* target = Engine::Current().FindLive(object)) target->SendMessage(method, text);
    });
    Device::Instance().SetUrlOpener([this](const std::string& url) -> Status {
      opened.push_back(url);
      return {};
    });
  }
  // This body runs before the members are destroyed, so the sink and the bridge are let go while
  // the engine still exists.
  ~DesktopAdsTest() override {
    BridgeMessages::SetSink({});
    Bridge::SetCurrent(nullptr);
  }

  // A failed class lookup returns its error just as a failed call does, so tests check one result.
  // To read a bool, pass BridgeReturn::Bool, as the default is Void.
  Result<BridgeValue> Call(const std::string& method, BridgeArgs args = {}, BridgeReturn returns = BridgeReturn::Void) {
    auto javaClass = Bridge::Current().FindClass(kClass);
    if (!javaClass) return std::unexpected(javaClass.error());
    return Bridge::Current().CallStatic(*javaClass, method, returns, args);
  }

  // Gives an empty string both when no toast node exists and when its panel is hidden; to tell
  // these apart, look up the node itself.
  std::string ShownToast() {
    Node* toast = engine.FindLive("DesktopToast");
    Node* panel = toast ? toast->FindChild("Panel") : nullptr;
    if (!panel || !panel->IsActiveSelf()) return "";
    return panel->FindChild("Text")->Get<TextLabel>()->text;
  }

  std::shared_ptr<BridgeRegistry> registry = std::make_shared<BridgeRegistry>();
  Engine engine;
  std::vector<std::string> opened;
};

TEST_F(DesktopAdsTest, ToastsShowOneAfterAnotherEachForTwoToThreeSeconds) {
  for (const char* text : {"Kit saved", "Download failed", "Reward ads failed"}) {
    ASSERT_TRUE(Call("ShowToast", {std::string(text)}));
  }
  struct Shown {
    std::string text;
    double from, to;
  };
  std::vector<Shown> shown;
  constexpr double kFrame = 0.02;
  // 600 frames of 0.02 s make 12 s, room for three toasts of at most 3 s and a hidden stretch
  // after them. The text is read before each Step, so the first toast must be up before any frame
  // has run.
  for (int frame = 0; frame < 600; ++frame) {
    const std::string text = ShownToast();
    const double now = frame * kFrame;
    // Equal texts in a row merge into one entry; a gap between toasts would add an empty entry and
    // break the count of four.
    if (!shown.empty() && shown.back().text == text) {
      shown.back().to = now;
    } else {
      shown.push_back({text, now, now});
    }
    engine.Step(kFrame);
  }
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0].text, "Kit saved");
  EXPECT_EQ(shown[1].text, "Download failed");
  EXPECT_EQ(shown[2].text, "Reward ads failed");
  EXPECT_EQ(shown[3].text, "");  // hidden once the queue is empty
  for (int i = 0; i < 3; ++i) {
    // Both end frames count: a text seen in frames 0 to 124 spans 2.48 s but was up for 2.5 s.
    const double seconds = shown[i].to - shown[i].from + kFrame;
    EXPECT_GE(seconds, 2.0) << shown[i].text;
    EXPECT_LE(seconds, 3.0) << shown[i].text;
  }
  // The toast is drawn over the screen and outlives it.
  Node* toast = engine.FindLive("DesktopToast");
  ASSERT_NE(toast, nullptr);
  EXPECT_TRUE(toast->IsDescendantOf(engine.Persistent()));
}

TEST_F(DesktopAdsTest, ARewardedVideoGrantsOneOnTheNextFrame) {
  // The sink finds its target by name, so the node must bear the name the reward message is sent
  // to.
  auto& receiver = engine.Persistent().AddChild("AdsPlatformController").Add<RewardReceiver>();
  engine.Step(0.02);
  ASSERT_TRUE(Call("IsRewardReady", {}, BridgeReturn::Bool));
  EXPECT_EQ(std::get<bool>(*Call("IsRewardReady", {}, BridgeReturn::Bool)), true);
  ASSERT_TRUE(Call("ShowRewardVideo"));
  EXPECT_TRUE(receiver.reports.empty());
  engine.Step(0.02);
  EXPECT_EQ(receiver.reports, (std::vector<std::string>{"1"}));
  EXPECT_EQ(receiver.frame, 2u);
}

// Nothing draws a banner here, so no screen keeps room for one.
TEST_F(DesktopAdsTest, SaysItDrawsNoBanner) {
  const auto answer = Call("CanShowBanner", {}, BridgeReturn::Bool);
  ASSERT_TRUE(answer);
  EXPECT_EQ(std::get<bool>(*answer), false);
}

TEST_F(DesktopAdsTest, StoreAndPrivacyOpenTheirAddressAndTheRestOnlyLogs) {
  LogCapture log;
  const BridgeArgs none;
  struct Case {
    const char* method;
    BridgeArgs args;
  } cases[] = {
      {"Init", {JavaActivity{}}},
      {"Init_Data", {JavaString{"{}"}}},
      {"CreateBannerAds", {std::string("BANNER"), std::string("ATAS_KANAN")}},
      {"ShowBanner", none},
      {"ShowInterstitialAds", none},
      {"SetOrientationGame", {2}},
      {"ShowRateGooglePlayCore", none},
      {"CheckAppUpdateVersion", none},
      {"MoreAppOnApplicationPlayStore", none},  // no address configured
      {"OpenPrivacyURL", none},
      {"OpenApplicationPlayStore", none},
      {"SendLevelCompleted", {std::string("1"), std::string("A"), 2.5f}},
      {"SendDataEventAnalistic", {std::string("open"), std::string("kit")}},
      {"onPause", none},
  };
  for (const auto& c : cases) EXPECT_TRUE(Call(c.method, c.args)) << c.method;
  // Comparing the whole list, in table order, also proves that no other call opened an address.
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/privacy", "https://example.org/store"}));
  EXPECT_TRUE(log.Has("no advertising, CreateBannerAds(\"BANNER\", \"ATAS_KANAN\")"));
  EXPECT_TRUE(log.Has("analytics SendDataEventAnalistic(\"open\", \"kit\")"));
  EXPECT_EQ(engine.FindLive("DesktopToast"), nullptr);
}

TEST_F(DesktopAdsTest, UnknownMethodsAndWrongArgumentsFailAsJavaWould) {
  // The failures are an unknown name, a missing argument, a number where a string belongs, and one
  // string where the banner call takes two.
  EXPECT_FALSE(Call("ShowFullScreenVideo"));
  EXPECT_FALSE(Call("ShowToast"));
  EXPECT_FALSE(Call("ShowToast", {42}));
  EXPECT_FALSE(Call("CreateBannerAds", {std::string("BANNER")}));
  EXPECT_FALSE(Call("Vibrate", {100}));
}

}  // namespace
}  // namespace dp
