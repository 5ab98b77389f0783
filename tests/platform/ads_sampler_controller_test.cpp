/*
 * Tests the preview mode, in which ads are simulated by placeholder nodes and Java is not called.
 * Init runs in the fixture's constructor and makes the simulator node; the ApiAds calls then add,
 * hide or replace named children under it, which the tests look up by name. Time moves only
 * through StepFrames, at 0.02 s a frame, so the one-second ads end after 50 frames. Template
 * choice and the run-mode check are tested through the simulator's static functions, which read
 * the shared Device facts.
 */
#include <gtest/gtest.h>

#include "ads_test_fixture.h"
#include "platform/ads_sampler_controller.h"
#include "services/log/log.h"
#include "services/ui/image_view.h"
#include "services/ui/text_label.h"

namespace dp {
namespace {

class PreviewTest : public AdsTest {
 protected:
  // GoogleTest's fatal assertions cannot be used in a constructor, so a failed Init is reported
  // here and the test body still runs.
  PreviewTest() : AdsTest(RunMode::Preview) { EXPECT_TRUE(ApiAds::Init()); }

  // Looked up afresh on each call rather than kept, because a test may destroy the node; the
  // result is then null, and Placeholder passes that null on.
  Node* Sampler() { return engine->FindLive("AdsSamplerController"); }
  Node* Placeholder(const char* name) { return Sampler() ? Sampler()->FindChild(name) : nullptr; }
  // Gives "(none)" when the placeholder or its text node is absent, so a comparison fails with a
  // message instead of a null access.
  std::string RewardText() {
    Node* text = Placeholder("RewardSample") ? Placeholder("RewardSample")->Find("Ad/Text") : nullptr;
    return text ? text->Get<TextLabel>()->text : "(none)";
  }
};

TEST_F(PreviewTest, InitMakesTheSimulatorAndControllerWithoutJava) {
  EXPECT_NE(Sampler(), nullptr);
  EXPECT_NE(engine->FindLive("AdsPlatformController"), nullptr);
  EXPECT_EQ(ApiAds::IsRewardReady(), true);
  EXPECT_EQ(ApiAds::InterstitialIsReady(), true);
  EXPECT_EQ(ApiAds::CanShowBanner(), true) << "the simulator draws its placeholder";
  EXPECT_EQ(ApiAds::cusBanner(), (CustomBanner{"Tes", "Tes.app", "Tes App Banner Custom", "Tes", "Tes"}));
  EXPECT_TRUE(ApiAds::ShowToast("hidden"));
  EXPECT_TRUE(ApiAds::SetOrientationGame(GameOrientation::LANDSCAPE));
  EXPECT_TRUE(bridge->Calls().empty());
  // Init succeeded, yet isInit stays false here: it tells of the Java bridge, which preview does
  // not bring up.
  EXPECT_FALSE(ApiAds::isInit());
}

TEST_F(PreviewTest, RewardedVideoCountsDownAndGrantsAfterOneSecond) {
  std::vector<bool> outcomes;
  EXPECT_TRUE(ApiAds::ShowRewardVideo([&](bool isReward) { outcomes.push_back(isReward); }));
  ASSERT_NE(Placeholder("RewardSample"), nullptr);
  // With 0.2 s left the text still says 1 second, so the remaining time is rounded up.
  StepFrames(40);  // 0.8 s
  EXPECT_EQ(RewardText(), "1 second(s) remaining");
  EXPECT_TRUE(outcomes.empty());
  StepFrames(10);  // 1.0 s
  EXPECT_EQ(outcomes, (std::vector<bool>{true}));
  EXPECT_EQ(Placeholder("RewardSample"), nullptr);
  // Another full second shows that the finished countdown does not grant again.
  StepFrames(50);
  EXPECT_EQ(outcomes.size(), 1u);
}

TEST_F(PreviewTest, ASecondRewardedVideoRestartsTheCountdownAndGrantsOnce) {
  int first = 0, second = 0;
  EXPECT_TRUE(ApiAds::ShowRewardVideo([&](bool) { ++first; }));
  StepFrames(25);  // 0.5 s
  EXPECT_TRUE(ApiAds::ShowRewardVideo([&](bool) { ++second; }));
  // Frame 70 overall. The first countdown would have ended at frame 50, so the zero sum proves
  // that it was dropped; the second, begun at frame 25, ends at frame 75.
  StepFrames(45);  // 1.4 s: the second is 0.9 s in
  EXPECT_EQ(first + second, 0);
  StepFrames(5);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  StepFrames(50);
  EXPECT_EQ(second, 1);
}

TEST_F(PreviewTest, BannerPlaceholderComesFromItsTemplateAndHides) {
  LogCapture log;
  EXPECT_TRUE(ApiAds::CreateBannerAds(TypeBanner::BANNER, BannerPosition::BAWAH_TENGAH));
  EXPECT_TRUE(log.Has("Create Banner BANNER:BAWAH_TENGAH"));
  Node* banner = Placeholder("BannerSample");
  ASSERT_NE(banner, nullptr);
  EXPECT_EQ(banner->GetInChildren<ImageView>()->resource, "DummyAds/Banners/BANNER_LANDSCAPE_BW_TENGAH.png");
  // Hiding switches the node off but keeps it, so the same pointer is still valid for ShowBanner.
  EXPECT_TRUE(ApiAds::HideBanner());
  EXPECT_FALSE(banner->IsActiveSelf());
  EXPECT_TRUE(ApiAds::ShowBanner());
  EXPECT_TRUE(banner->IsActiveSelf());
  // A full-width BANNER has no template: the old one goes and none replaces it.
  EXPECT_TRUE(ApiAds::CreateBannerAds(TypeBanner::BANNER, BannerPosition::ATAS_FULL));
  // Searched by name again, since the pointer held above refers to a node that has been removed.
  EXPECT_EQ(Placeholder("BannerSample"), nullptr);
}

// In landscape the smart banner has a name without a position, while in portrait it ends in BAWAH
// or ATAS. An empty name means that there is no template, so BuildTemplate is not asked for one.
TEST_F(PreviewTest, BannerTemplatesFollowTheOrientation) {
  struct Case {
    int width, height;
    TypeBanner size;
    BannerPosition position;
    const char* expected;
  } cases[] = {
      {1920, 1080, TypeBanner::SMART_BANNER, BannerPosition::BAWAH_KIRI, "DummyAds/Banners/SMART_BANNER"},
      {1920, 1080, TypeBanner::MEDIUM_BANNER, BannerPosition::ATAS_KIRI, "DummyAds/Banners/MEDIUM_RECTANGLE"},
      {1920, 1080, TypeBanner::BANNER, BannerPosition::ATAS_KIRI, "DummyAds/Banners/BANNER_LANDSCAPE_ATAS_KR"},
      {1920, 1080, TypeBanner::BANNER, BannerPosition::BAWAH_KANAN, "DummyAds/Banners/BANNER_LANDSCAPE_BW_KN"},
      {1080, 1920, TypeBanner::SMART_BANNER, BannerPosition::BAWAH_FULL, "DummyAds/Banners/SMART_BANNER_BAWAH"},
      {1080, 1920, TypeBanner::SMART_BANNER, BannerPosition::ATAS_KIRI, "DummyAds/Banners/SMART_BANNER_ATAS"},
      {1080, 1920, TypeBanner::BANNER, BannerPosition::ATAS_TENGAH, "DummyAds/Banners/BANNER_ATAS_TENGAH"},
      {1080, 1920, TypeBanner::BANNER, BannerPosition::BAWAH_FULL, ""},
  };
  for (const auto& c : cases) {
    DeviceFacts facts = Device::Instance().Facts();
    facts.screenWidth = c.width;
    facts.screenHeight = c.height;
    Device::Instance().SetFacts(facts);
    const std::string name = AdsSamplerController::BannerTemplateName(c.size, c.position);
    EXPECT_EQ(name, c.expected);
    if (!name.empty()) {
      EXPECT_NE(AdsSamplerController::BuildTemplate(name), nullptr) << name;
    }
  }
}

TEST_F(PreviewTest, TheFirstInterstitialsClosingTaskRemovesTheSecond) {
  EXPECT_TRUE(ApiAds::ShowInterstitialAds());
  Node* first = Placeholder("InterstitialSample");
  ASSERT_NE(first, nullptr);
  StepFrames(25);  // 0.5 s
  EXPECT_TRUE(ApiAds::ShowInterstitialAds());
  Node* second = Placeholder("InterstitialSample");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Sampler()->ChildCount(), 1u);
  // The first ad's closing task falls due at frame 50 and removes whatever bears the placeholder's
  // name, here the second ad at only 0.5 s old. The second's own task, due at frame 75, then finds
  // nothing to remove.
  StepFrames(25);  // 1.0 s
  EXPECT_EQ(Placeholder("InterstitialSample"), nullptr);
  StepFrames(50);
  EXPECT_EQ(Sampler()->ChildCount(), 0u);
}

TEST_F(PreviewTest, OutsidePreviewTheSimulatorDoesNothing) {
  DeviceFacts facts = Device::Instance().Facts();
  facts.runMode = RunMode::Device;
  Device::Instance().SetFacts(facts);
  // With the old node destroyed, a null lookup at the end shows that neither static call made a
  // new simulator.
  Sampler()->DestroyImmediate();
  AdsSamplerController::ShowInterstitialSample();
  AdsSamplerController::CreateBannerSample(TypeBanner::BANNER, BannerPosition::ATAS_KANAN);
  EXPECT_EQ(Sampler(), nullptr);
}

}  // namespace
}  // namespace dp
