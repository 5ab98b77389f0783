/*
 * Tests how the ads controller turns its fields into the JSON sent to Java, how it passes app
 * lifecycle events on, and where the banner sizer puts a banner. The configuration tests install a
 * node template, let Init build the controller from it and read the argument of the recorded
 * Init_Data call. The banner tests work without a controller: they write screen facts into the
 * shared Device and then call the sizer, so the facts have to be set before each calculation.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ads_test_fixture.h"
#include "platform/banner_sizer.h"
#include "services/engine/node_template.h"
#include "services/ui/rect_transform.h"

namespace dp {
namespace {

class AdsPlatformControllerTest : public AdsTest {
 protected:
  // The configuration the controller sends when Init makes it.
  std::string SentConfiguration(std::function<void(AdsPlatformController&)> configure) {
    // The template has to be in place before Init, which builds the controller from it. The lambda
    // holds its own copy of configure, so it does not depend on this function's parameter after
    // the return.
    AdsPlatformController::SetTemplate(NodeTemplate([configure] {
      auto node = std::make_unique<Node>("AdsPlatformController");
      configure(node->Add<AdsPlatformController>());
      return node;
    }));
    EXPECT_TRUE(ApiAds::Init());
    auto sent = bridge->CallsOf("Init_Data");
    // Anything but one call with one argument gives this marker text, so the caller's comparison
    // fails with a readable difference instead of indexing an empty list.
    if (sent.size() != 1 || sent[0].args.size() != 1) return "(not sent once)";
    return std::get<JavaString>(sent[0].args[0]).text;
  }
};

// The raw string pins the JSON types too: delay and test_ads go as quoted text, Sort as a bare
// number.
TEST_F(AdsPlatformControllerTest, OnlyTheAdmobBannerIsSentWithItsRank) {
  EXPECT_EQ(SentConfiguration([](AdsPlatformController& c) {
              c.DELAY_ADS = 30;
              c.ADS_ADMOB = {4, "ca-banner-1", "", ""};
            }),
            R"({"test_ads":"0","delay":"30","data":[{"ID":"BANNER ADMOB","UnitID":"ca-banner-1","Sort":4}]})");
}

// The banner id of three spaces counts as blank and gives no entry, as does the empty reward id.
// The inter id keeps its outer spaces, so blanks are tested for but not trimmed from what is sent.
TEST_F(AdsPlatformControllerTest, BlankIdsAreLeftOutAndSurroundingBlanksAreKept) {
  EXPECT_EQ(SentConfiguration([](AdsPlatformController& c) {
              c.TEST_ADS = true;
              c.ADS_ADMOB = {1, "   ", " inter-1 ", ""};
            }),
            R"({"test_ads":"1","delay":"0","data":[{"ID":"INTER ADMOB","UnitID":" inter-1 ","Sort":1}]})");
}

// The fields are assigned in the reverse of the expected order, so the list cannot simply follow
// assignment. A network with two ids gives two entries that share its Sort, banner before reward.
TEST_F(AdsPlatformControllerTest, NetworksGoInTheirOwnOrderAndKindsBannerInterReward) {
  EXPECT_EQ(SentConfiguration([](AdsPlatformController& c) {
              c.DELAY_ADS = 5;
              c.ADS_STARTAPP = {5, "s", "", ""};
              c.ADS_VELMORA = {4, "", "", "v"};
              c.ADS_HUAWEI = {3, "", "h", ""};
              c.ADS_APPLOVIN = {2, "a", "", "a2"};
              c.ADS_ADMOB = {1, "", "", "m"};
            }),
            R"({"test_ads":"0","delay":"5","data":[)"
            R"({"ID":"REWARD ADMOB","UnitID":"m","Sort":1},)"
            R"({"ID":"BANNER APPLOVIN","UnitID":"a","Sort":2},)"
            R"({"ID":"REWARD APPLOVIN","UnitID":"a2","Sort":2},)"
            R"({"ID":"INTER HUAWEI","UnitID":"h","Sort":3},)"
            R"({"ID":"REWARD VELMORA","UnitID":"v","Sort":4},)"
            R"({"ID":"BANNER STARTAPP","UnitID":"s","Sort":5}]})");
}

TEST_F(AdsPlatformControllerTest, NoUnitIdsSendAnEmptyList) {
  EXPECT_EQ(SentConfiguration([](AdsPlatformController&) {}), R"({"test_ads":"0","delay":"0","data":[]})");
}

TEST_F(AdsPlatformControllerTest, PauseResumeQuitAndLowMemoryAreForwarded) {
  SentConfiguration([](AdsPlatformController& c) { c.CANCEL_ONLOW_MEMORY = true; });
  StepFrames(1);
  // Drops the calls Init made, so that the list below holds only what the notifications cause. The
  // low memory notice adds no Java call even with CANCEL_ONLOW_MEMORY set.
  bridge->Clear();
  Device::Instance().NotifyPause();
  Device::Instance().NotifyResume();
  Device::Instance().NotifyLowMemory();
  Device::Instance().NotifyQuit();
  std::vector<std::string> methods;
  for (const auto& call : bridge->Calls()) methods.push_back(call.method);
  EXPECT_EQ(methods, (std::vector<std::string>{"onPause", "onResume", "onDestroy"}));

  // A failing forward is logged, never thrown into the window loop.
  bridge->SetFailure("onPause", "DeadObjectException");
  EXPECT_NO_THROW(Device::Instance().NotifyPause());

  // Once the controller is gone nothing is forwarded.
  engine.reset();
  bridge->Clear();
  Device::Instance().NotifyPause();
  EXPECT_TRUE(bridge->Calls().empty());
}

// The expected point is in screen pixels from the centre of the screen, with y growing upwards.
// {7, 7} marks a position for which the sizer gives no point.
struct PlacementCase {
  int width, height;
  BannerPosition position;
  Vec2 expected;
};

TEST_F(AdsPlatformControllerTest, BannerGoesToItsCornerInScreenPixelsAndStaysInsideTheCanvas) {
  // A corner is half the screen less half the banner. At 2000x1200 that is 1000 - 320 = 680 and
  // 600 - 50 = 550; at 2800x1680 the half banner doubles to 640 by 100. The dpi is the same in
  // these cases, so the scale follows the screen size.
  const PlacementCase cases[] = {
      {1920, 1080, BannerPosition::BAWAH_TENGAH, {0, -490}},
      {2000, 1200, BannerPosition::ATAS_KIRI, {-680, 550}},
      {2000, 1200, BannerPosition::ATAS_KANAN, {680, 550}},
      {2000, 1200, BannerPosition::BAWAH_KANAN, {680, -550}},
      {2000, 1200, BannerPosition::BAWAH_KIRI, {-680, -550}},
      {2000, 1200, BannerPosition::ATAS_TENGAH, {0, 550}},
      {2800, 1680, BannerPosition::ATAS_KANAN, {1400 - 640, 840 - 100}},  // 3.5 rounds to 4
      {1921, 1081, BannerPosition::BAWAH_KIRI, {320 - 960, 50 - 540}},    // halves truncate
      {1920, 1080, BannerPosition::ATAS_FULL, {7, 7}},                    // left where it is
      {1920, 1080, BannerPosition::BAWAH_FULL, {7, 7}},
  };
  for (const auto& c : cases) {
    DeviceFacts facts = Device::Instance().Facts();
    facts.screenWidth = c.width;
    facts.screenHeight = c.height;
    Device::Instance().SetFacts(facts);
    const auto pixels = BannerSizer::PositionInScreen(c.position, c.width, c.height);
    EXPECT_EQ(pixels.value_or(Vec2{7, 7}), c.expected) << c.width << "x" << c.height << " " << NameOf(c.position);

    // On the canvas the same place, scaled from the screen: inside it, with
    // the banner's edge on the canvas's edge.
    Node placeholder("Banner");
    auto& sizer = placeholder.Add<BannerSizer>();
    sizer.position = c.position;
    // SetPosition moves the first child, so the child must exist before the call. Starting it at
    // {7, 7} shows whether it was moved at all.
    RectTransform::Of(placeholder.AddChild("Picture")).localPosition = {7, 7};
    sizer.SetPosition();
    const Vec2 placed = RectTransform::Of(placeholder.Child(0)).localPosition;
    // The canvas is 1920 by 1080 whatever the screen is. For the 2000x1200 corners, 680 becomes
    // 680 * 1920 / 2000 = 652.8 and 550 becomes 550 * 1080 / 1200 = 495.
    const Vec2 wanted = pixels ? Vec2{c.expected.x * 1920 / c.width, c.expected.y * 1080 / c.height} : Vec2{7, 7};
    EXPECT_NEAR(placed.x, wanted.x, 1e-3) << c.width << "x" << c.height << " " << NameOf(c.position);
    EXPECT_NEAR(placed.y, wanted.y, 1e-3) << c.width << "x" << c.height << " " << NameOf(c.position);
    EXPECT_LT(std::abs(placed.x), 960) << c.width << "x" << c.height << " " << NameOf(c.position);
    EXPECT_LT(std::abs(placed.y), 540) << c.width << "x" << c.height << " " << NameOf(c.position);
  }
}

// Against Android's 160 dpi baseline, 240 is 1.5 and 400 is 2.5, and both give scale 2: a tie goes
// to the even number. At 480 the scale is 3, so 50 pixels come back as 16, cut down from 16.67. At
// 60 the scale is 0, and the conversion back must answer 0 rather than divide by it.
TEST_F(AdsPlatformControllerTest, DensityConversionsUseTheNearestScale) {
  struct Case {
    float dpi;
    int pixels, banner;
  } cases[] = {{480, 150, 16}, {400, 100, 25}, {240, 100, 25}, {200, 50, 50}, {60, 0, 0}};
  for (const auto& c : cases) {
    DeviceFacts facts = Device::Instance().Facts();
    facts.dpi = c.dpi;
    Device::Instance().SetFacts(facts);
    EXPECT_EQ(BannerSizer::bannerSizeToPixels(50), c.pixels) << c.dpi;
    EXPECT_EQ(BannerSizer::pixelsToBannerSize(50), c.banner) << c.dpi;
  }
}

}  // namespace
}  // namespace dp
