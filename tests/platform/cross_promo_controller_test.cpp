/*
 * Tests the cross-promotion panel: a record arrives from Java as JSON, and the controller takes it
 * after a delay, shows its title and picture, and opens its link on a click. The fixture replaces
 * the reader of the stored launch count, writes small PNG files into its own folder and builds the
 * panel by hand. A test delivers the record first, then makes the panel and steps frames of 0.02 s
 * until the delay has passed.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "ads_test_fixture.h"
#include "platform/cross_promo_controller.h"
#include "platform/utils.h"
#include "services/files/files.h"
#include "services/log/log.h"

namespace dp {
namespace {

class CrossPromoTest : public AdsTest {
 protected:
  CrossPromoTest() {
    std::filesystem::create_directories(folder);
    // The lambda reads launches when it is called, so a test can change the count after
    // construction. It holds this pointer and must therefore not outlive the fixture.
    CrossPromoController::SetStoredIntReader([this](const std::string& key, int fallback) {
      return key == CrossPromoController::kLaunchCounterKey ? launches : fallback;
    });
    EXPECT_TRUE(ApiAds::Init());
    StepFrames(1);
  }
  ~CrossPromoTest() override {
    // The reader is shared by the class and refers to this fixture, so it is taken away before the
    // members it uses are destroyed.
    CrossPromoController::SetStoredIntReader({});
    std::filesystem::remove_all(folder);
  }

  std::string WritePng(const std::string& name) {
    // Four by two pixels, so that a swapped width and height would show in the tests.
    auto png = EncodePng(Image::Blank(4, 2, {1, 0, 0, 1}));
    const std::string path = folder + "/" + name;
    EXPECT_TRUE(Files::WriteBytes(path, *png));
    return path;
  }

  void Deliver(const CustomBanner& record) {
    Engine::SendMessage("AdsPlatformController", "Android_BannerJson", record.ToJson());
    StepFrames(1);
  }

  // The panel as the screen design has it, made on the screen.
  CrossPromoController& MakePanel() {
    // The fields are linked after the controller is added, so no frame may be stepped until this
    // function has returned.
    Node& root = engine->Screen().AddChild("CrossPromo");
    auto& controller = root.Add<CrossPromoController>();
    Node& panel = root.AddChild("panelPromo");
    controller.panelPromo = panel;
    controller.image = panel.Add<ImageView>();
    controller.textView = panel.AddChild("Title").Add<TextLabel>();
    return controller;
  }

  // One folder per process: CTest runs these tests side by side.
  std::string folder = std::string(DRUMPADS_BINARY_DIR) + "/tests_platform_cross_promo_" + std::to_string(::getpid());
  // Three launches let the panel show, while two, set by one test below, keep it hidden.
  int launches = 3;
};

TEST_F(CrossPromoTest, ShowsTheRecordHalfASecondAfterItAppears) {
  Deliver({"1", "com.other.app", "Other App", "", WritePng("promo.png")});
  CrossPromoController& controller = MakePanel();
  // 0.4 s, short of the half second; the ten frames after it bring the total to 0.6 s.
  StepFrames(20);
  EXPECT_FALSE(controller.customBanner);
  StepFrames(10);
  ASSERT_TRUE(controller.customBanner);
  EXPECT_EQ(controller.textView->text, "Other App");
  ASSERT_NE(controller.image->image, nullptr);
  EXPECT_EQ(controller.image->image->width, 4);

  controller.OnClickCPMini();
  // The record's com is an app id here, so the click builds its store page address.
  EXPECT_EQ(opened, (std::vector<std::string>{"https://play.google.com/store/apps/details?id=com.other.app"}));
}

TEST_F(CrossPromoTest, AnAddressIsOpenedAsItIs) {
  Deliver({"1", "https://example.org/app", "Web", "", WritePng("promo.png")});
  CrossPromoController& controller = MakePanel();
  StepFrames(30);
  controller.OnClickCPMini();
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/app"}));
}

TEST_F(CrossPromoTest, EarlyLaunchesLeaveThePanelHiddenAndTheRecordPending) {
  launches = 2;
  const CustomBanner record{"1", "com.other.app", "Other App", "", WritePng("promo.png")};
  Deliver(record);
  CrossPromoController& controller = MakePanel();
  StepFrames(30);
  EXPECT_FALSE(controller.customBanner);
  EXPECT_FALSE(controller.panelPromo->IsActiveSelf());
  // The record can still be read because the hidden panel did not take it, which leaves it for a
  // later launch.
  EXPECT_EQ(ApiAds::cusBanner(), record);
}

TEST_F(CrossPromoTest, AMissingPictureShowsNoImage) {
  Deliver({"1", "com.other.app", "Other App", "", folder + "/missing.png"});
  CrossPromoController& controller = MakePanel();
  StepFrames(30);
  EXPECT_EQ(controller.image->image, nullptr);
  // With no record held, a click has nothing to open and must do nothing.
  controller.customBanner.reset();
  controller.OnClickCPMini();
  EXPECT_TRUE(opened.empty());
}

TEST_F(CrossPromoTest, GetTextureFromPathDecodesOrGivesNothing) {
  const std::string broken = folder + "/broken.png";
  ASSERT_TRUE(Files::WriteText(broken, "not a picture"));
  LogCapture log;
  EXPECT_EQ(Utils::GetTextureFromPath(std::nullopt), nullptr);
  EXPECT_EQ(Utils::GetTextureFromPath(folder + "/missing.png"), nullptr);
  // No path and a missing file are ordinary cases and log nothing. This has to be checked before
  // the undecodable file, which logs an error with its path.
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_EQ(Utils::GetTextureFromPath(broken), nullptr);
  EXPECT_TRUE(log.Has(LogLevel::Error, "GetTextureFromPath " + broken));
  auto image = Utils::GetTextureFromPath(WritePng("ok.png"));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->height, 2);
}

}  // namespace
}  // namespace dp
