/*
 * Gives each ad test a known start: device facts, URL opener, ApiAds state, controller template
 * and Java bridge are process-wide, so they are set anew before a test and the bridge and ApiAds
 * are reset after it. Tests act through ApiAds, then read the recorded calls in bridge or the
 * addresses in opened.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/ads_platform_controller.h"
#include "platform/api_ads.h"
#include "services/bridge/bridge.h"
#include "services/bridge/recording_bridge.h"
#include "services/device/device.h"
#include "services/engine/engine.h"

namespace dp {

// A fresh launch on a 1920 × 1080 landscape device, the Java side recorded.
class AdsTest : public ::testing::Test {
 protected:
  explicit AdsTest(RunMode mode = RunMode::Device) {
    DeviceFacts facts;
    facts.runMode = mode;
    facts.screenWidth = 1920;
    facts.screenHeight = 1080;
    Device::Instance().SetFacts(facts);
    Device::Instance().SetUrlOpener([this](const std::string& url) -> Status {
      opened.push_back(url);
      return {};
    });
    ApiAds::Reset();
    // An empty template drops the controller set-up an earlier test may have left behind.
    AdsPlatformController::SetTemplate({});
    Bridge::SetCurrent(bridge);
  }
  ~AdsTest() override {
    Bridge::SetCurrent(nullptr);
    ApiAds::Reset();
  }

  // At the default 0.02 s, 50 frames make one second.
  void StepFrames(int frames, double seconds = 0.02) {
    for (int i = 0; i < frames; ++i) engine->Step(seconds);
  }

  std::shared_ptr<RecordingBridge> bridge = std::make_shared<RecordingBridge>();
  std::unique_ptr<Engine> engine = std::make_unique<Engine>();
  std::vector<std::string> opened;
};

}  // namespace dp
