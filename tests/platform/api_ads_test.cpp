/*
 * Tests the ApiAds calls against a recording Java bridge, in both directions. Outgoing calls are
 * checked by class, method and typed arguments, with results and failures set on the bridge
 * beforehand. Incoming reports are sent by name to the AdsPlatformController node with
 * Engine::SendMessage, and frames are stepped before their effect is checked. Two pieces of state
 * link the tests' calls: the pending reward action, set by ShowRewardVideo, and the stored
 * promotion record, handed out by cusBanner. Most tests need Init first, since without it the
 * calls do not reach Java.
 */
#include <gtest/gtest.h>

#include <functional>

#include "ads_test_fixture.h"
#include "platform/ads_settings.h"
#include "platform/reward_callback_proxy.h"
#include "platform/toast.h"
#include "services/log/log.h"

namespace dp {
namespace {

using Args = BridgeArgs;

class ApiAdsTest : public AdsTest {};

// Before Init a command reports success and does nothing, so callers need no check of their own.
// The queries give plain negative answers instead of errors, and the reward action passed in must
// not run.
TEST_F(ApiAdsTest, BeforeInitNothingReachesJavaAndReadinessIsFalse) {
  EXPECT_TRUE(ApiAds::ShowToast("hello"));
  EXPECT_TRUE(ApiAds::CreateBannerAds(TypeBanner::BANNER, BannerPosition::ATAS_KANAN));
  EXPECT_TRUE(ApiAds::ShowRewardVideo([](bool) { FAIL() << "no video was shown"; }));
  EXPECT_EQ(ApiAds::IsRewardReady(), false);
  EXPECT_EQ(ApiAds::InterstitialIsReady(), false);
  EXPECT_EQ(ApiAds::CanShowBanner(), false) << "no banner is drawn before Init";
  EXPECT_EQ(ApiAds::cusBanner(), std::nullopt);
  EXPECT_TRUE(bridge->Calls().empty());
}

TEST_F(ApiAdsTest, InitTwiceSendsInitOnceThenTheConfigurationAndMakesOneController) {
  ASSERT_TRUE(ApiAds::Init());
  ASSERT_TRUE(ApiAds::Init());
  const auto& calls = bridge->Calls();
  // Two calls in total for two Inits: the first Init calls Java's Init, and the controller it
  // makes sends Init_Data. A second controller would show up here as another Init_Data.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].className, ads_settings::kJavaClassName);
  EXPECT_EQ(calls[0].method, "Init");
  EXPECT_EQ(calls[0].args, (Args{JavaActivity{}}));
  EXPECT_EQ(calls[1].method, "Init_Data");
  ASSERT_EQ(calls[1].args.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<JavaString>(calls[1].args[0]));
  EXPECT_TRUE(ApiAds::isInit());

  int controllers = 0;
  // The comparison adds 1 for each node of that name, so a duplicate is counted where a lookup by
  // name would hide it.
  for (Node* node : engine->Persistent().Children()) controllers += node->Name() == "AdsPlatformController";
  EXPECT_EQ(controllers, 1);
  // The controller survives a screen change.
  engine->RegisterScreen("Other", [](Node&) {});
  ASSERT_TRUE(engine->LoadScreen("Other"));
  // The frames let the screen change take place. The controller sits under the persistent node,
  // not under the screen that is replaced.
  StepFrames(2);
  EXPECT_NE(engine->FindLive("AdsPlatformController"), nullptr);
}

// One row of the call table. Arguments are compared as variants, which are equal only if they hold
// the same type, so a std::string where a JavaString is due fails even with the same text.
struct CallCase {
  const char* what;
  std::function<Status()> call;
  const char* method;
  Args args;
};

TEST_F(ApiAdsTest, EachOperationCallsItsJavaMethodWithItsArgumentsInOrder) {
  ASSERT_TRUE(ApiAds::Init());
  // The Vibrate row uses 12345678901, which does not fit in 32 bits, and expects it as text with
  // no digit lost. The two onPause and onResume rows come from one function with a true or false
  // flag.
  const CallCase cases[] = {
      {"banner names",
       [] { return ApiAds::CreateBannerAds(TypeBanner::BANNER, BannerPosition::BAWAH_TENGAH); },
       "CreateBannerAds",
       {std::string("BANNER"), std::string("BAWAH_TENGAH")}},
      {"banner names",
       [] { return ApiAds::CreateBannerAds(TypeBanner::MEDIUM_BANNER, BannerPosition::ATAS_KANAN); },
       "CreateBannerAds",
       {std::string("MEDIUM_BANNER"), std::string("ATAS_KANAN")}},
      {"landscape is 2",
       [] { return ApiAds::SetOrientationGame(GameOrientation::LANDSCAPE); },
       "SetOrientationGame",
       {2}},
      {"portrait is 1", [] { return ApiAds::SetOrientationGame(GameOrientation::POTRAIT); }, "SetOrientationGame", {1}},
      {"level complete",
       [] { return ApiAds::SendLevelComplete("3", "B", 7.5f); },
       "SendLevelCompleted",
       {std::string("3"), std::string("B"), 7.5f}},
      {"level failed",
       [] { return ApiAds::SendLevelFailed("3", "B", 1.0f); },
       "SendLevelFailed",
       {std::string("3"), std::string("B"), 1.0f}},
      {"vibrate as text", [] { return ApiAds::Vibrate(12345678901LL); }, "Vibrate", {std::string("12345678901")}},
      {"toast", [] { return ApiAds::ShowToast("Kit saved"); }, "ShowToast", {std::string("Kit saved")}},
      {"configuration as a Java string", [] { return ApiAds::InitBridge("{}"); }, "Init_Data", {JavaString{"{}"}}},
      {"pause", [] { return ApiAds::NotifyPause(true); }, "onPause", {}},
      {"resume", [] { return ApiAds::NotifyPause(false); }, "onResume", {}},
      {"quit", [] { return ApiAds::NotifyQuit(); }, "onDestroy", {}},
      {"event",
       [] { return ApiAds::SendDataEventAnalistic("n", "v"); },
       "SendDataEventAnalistic",
       {std::string("n"), std::string("v")}},
      {"error event",
       [] { return ApiAds::SendDataErorrAnalistic("n", "v"); },
       "SendDataErorrAnalistic",
       {std::string("n"), std::string("v")}},
      {"purchase",
       [] { return ApiAds::SendIAPEvents("store", "USD", 0.99f, "item", "cat", "receipt", "signature"); },
       "SendIAPEvents",
       {std::string("store"), std::string("USD"), 0.99f, std::string("item"), std::string("cat"),
        std::string("receipt"), std::string("signature")}},
      {"custom event",
       [] { return ApiAds::SendCustomEvent("a", "b"); },
       "SendCustomEvent",
       {std::string("a"), std::string("b")}},
      {"house interstitial", [] { return ApiAds::ShowHouseAdsInterstitial(); }, "ShowHouseAdsInterstitial", {}},
      {"rate", [] { return ApiAds::ShowRateGooglePlayCore(); }, "ShowRateGooglePlayCore", {}},
      {"update check", [] { return ApiAds::CheckAppUpdateVersion(); }, "CheckAppUpdateVersion", {}},
      {"reward video", [] { return ApiAds::ShowRewardVideo([](bool) {}); }, "ShowRewardVideo", {}},
  };
  for (const auto& c : cases) {
    // Cleared for each row, so the size check catches an operation that makes no call or an extra
    // one, and index 0 is this row's call.
    bridge->Clear();
    EXPECT_TRUE(c.call()) << c.what;
    ASSERT_EQ(bridge->Calls().size(), 1u) << c.what;
    const BridgeCall& call = bridge->Calls()[0];
    EXPECT_EQ(call.className, ads_settings::kJavaClassName) << c.what;
    EXPECT_EQ(call.method, c.method) << c.what;
    EXPECT_EQ(call.args, c.args) << c.what;
  }
  bridge->Clear();
  // The one operation here that must not reach Java, although the bridge is up.
  ApiAds::SetGameOnCriticalMemory();
  EXPECT_TRUE(bridge->Calls().empty());
}

// With no answer set on the bridge the queries give false. CanShowBanner stays false while the
// other two are true, so each query is shown to ask for its own answer.
TEST_F(ApiAdsTest, ReadinessQueriesAnswerWhatJavaAnswers) {
  ASSERT_TRUE(ApiAds::Init());
  EXPECT_EQ(ApiAds::IsRewardReady(), false);
  bridge->SetResult("IsRewardReady", true);
  bridge->SetResult("InterstitialIsReady", true);
  EXPECT_EQ(ApiAds::IsRewardReady(), true);
  EXPECT_EQ(ApiAds::InterstitialIsReady(), true);
  EXPECT_EQ(ApiAds::CanShowBanner(), false);
  bridge->SetResult("CanShowBanner", true);
  EXPECT_EQ(ApiAds::CanShowBanner(), true);
}

TEST_F(ApiAdsTest, AFailedJavaCallComesBackAsAnErrorAndTheCallerLogsItAndGoesOn) {
  ASSERT_TRUE(ApiAds::Init());
  bridge->SetFailure("ShowToast", "NoSuchMethodError");
  bridge->SetFailure("IsRewardReady", "RemoteException");
  Status toast = ApiAds::ShowToast("x");
  // A Status or Result is false when it holds an error, so this has to pass before error() is
  // read. The message must carry the Java exception's name, which is what makes the log useful.
  ASSERT_FALSE(toast);
  EXPECT_NE(toast.error().message.find("NoSuchMethodError"), std::string::npos) << toast.error().message;
  Result<bool> ready = ApiAds::IsRewardReady();
  ASSERT_FALSE(ready);
  EXPECT_NE(ready.error().message.find("RemoteException"), std::string::npos) << ready.error().message;

  // The system's one toast logs the failure; the action that showed it goes on.
  LogCapture log;
  Toast::Show("Please wait");
  EXPECT_TRUE(log.Has(LogLevel::Warning, "Ads toast: "));
  EXPECT_TRUE(log.Has(LogLevel::Warning, "NoSuchMethodError"));
}

// cusBanner asks Java for the next record and hands out the stored one. If the asking fails it
// returns the error and must not use up the stored record, or a promotion would be lost without
// being shown.
TEST_F(ApiAdsTest, AFailedAskForTheNextPromotionKeepsTheRecordForTheNextRead) {
  ASSERT_TRUE(ApiAds::Init());
  const CustomBanner record{"7", "com.other.app", "Other App", "d", "/tmp/other.png"};
  Engine::SendMessage("AdsPlatformController", "Android_BannerJson", record.ToJson());
  StepFrames(2);
  bridge->SetFailure("LoadBannerJson", "RemoteException");
  // False means an error here. A read that works but has no record compares equal to std::nullopt
  // instead.
  EXPECT_FALSE(ApiAds::cusBanner());
  bridge->SetResult("LoadBannerJson", BridgeValue{});
  EXPECT_EQ(ApiAds::cusBanner(), record);
}

// A failed Init leaves the same state as no Init at all: isInit is false, and a later command
// reports success without calling Java.
TEST_F(ApiAdsTest, AMissingJavaClassFailsInitAndLeavesTheBridgeDown) {
  bridge->SetMissingClass(ApiAds::classJavaBridge);
  Status init = ApiAds::Init();
  ASSERT_FALSE(init);
  EXPECT_NE(init.error().message.find(ApiAds::classJavaBridge), std::string::npos) << init.error().message;
  EXPECT_FALSE(ApiAds::isInit());
  EXPECT_TRUE(ApiAds::ShowToast("x"));
  EXPECT_TRUE(bridge->Calls().empty());
}

TEST_F(ApiAdsTest, RewardReportCallsThePendingActionWithWhetherTheTextIsOne) {
  ASSERT_TRUE(ApiAds::Init());
  std::vector<bool> outcomes;
  EXPECT_TRUE(ApiAds::ShowRewardVideo([&](bool isReward) { outcomes.push_back(isReward); }));
  // Only the exact text "1" counts as a reward; "true" and the empty text do not. The action is
  // not cleared after a report, so five reports run it five times.
  for (const char* text : {"1", "0", "", "true", "1"}) {
    Engine::SendMessage("AdsPlatformController", "Android_OnRewardClosed", text);
  }
  StepFrames(2);
  EXPECT_EQ(outcomes, (std::vector<bool>{true, false, false, false, true}));

  // A new video replaces the action.
  std::vector<bool> second;
  EXPECT_TRUE(ApiAds::ShowRewardVideo([&](bool isReward) { second.push_back(isReward); }));
  Engine::SendMessage("AdsPlatformController", "Android_OnRewardClosed", "1");
  StepFrames(2);
  // The count is still five: the last report went to the new action alone.
  EXPECT_EQ(outcomes.size(), 5u);
  EXPECT_EQ(second, (std::vector<bool>{true}));
}

// A report can arrive when no video was asked for. It must pass without an error logged under the
// method's name.
TEST_F(ApiAdsTest, RewardReportWithNoPendingActionIsIgnored) {
  ASSERT_TRUE(ApiAds::Init());
  LogCapture log;
  Engine::SendMessage("AdsPlatformController", "Android_OnRewardClosed", "1");
  StepFrames(2);
  EXPECT_FALSE(log.Has(LogLevel::Error, "Android_OnRewardClosed"));
}

TEST_F(ApiAdsTest, PromotionRecordIsHandedOutOnceAndEachReadAsksForTheNext) {
  ASSERT_TRUE(ApiAds::Init());
  const CustomBanner record{"7", "com.other.app", "Other App", "d", "/tmp/other.png"};
  Engine::SendMessage("AdsPlatformController", "Android_BannerJson", record.ToJson());
  StepFrames(2);
  bridge->Clear();
  // The first read returns the record and clears it, so the second finds none. Both ask Java for
  // the next one, which makes two LoadBannerJson calls.
  EXPECT_EQ(ApiAds::cusBanner(), record);
  EXPECT_EQ(ApiAds::cusBanner(), std::nullopt);
  EXPECT_EQ(bridge->CallsOf("LoadBannerJson").size(), 2u);
}

TEST_F(ApiAdsTest, ARefusedPromotionRecordLeavesTheEarlierOne) {
  ASSERT_TRUE(ApiAds::Init());
  // Accepted although its title is empty, whereas the second refused record below fails because it
  // has no title key at all.
  const CustomBanner earlier{"1", "http://example.org", "", "", "/tmp/a.png"};
  Engine::SendMessage("AdsPlatformController", "Android_BannerJson", earlier.ToJson());
  StepFrames(2);
  std::string deep;
  // Builds 64 nested objects with matching closing braces. The text is well-formed JSON, so it is
  // refused for its depth and not for its syntax.
  for (int i = 0; i < 64; ++i) deep += R"({"a":)";
  deep += "1" + std::string(64, '}');
  const std::vector<std::string> refused = {
      R"({"id":"2","com":"  ","title":"T","desc":"","imgUrl":"/tmp/b.png"})",  // blank com
      R"({"id":"2","com":"c","desc":"","imgUrl":"/tmp/b.png"})",               // no title
      R"({"id":"2","com":"c","title":"T","imgUrl":""})",                       // blank picture
      R"({"id":"2","com":"c","title":"T","imgUrl":null})",                     // null picture
      R"({"id":"2","com":"c","title":"T")",                                    // cut short
      deep,
      "   ",
      "",
  };
  LogCapture log;
  // The refused texts are sent one after another, so one of them changing the stored record would
  // show in the final read. The log is captured from just before, to hold the reasons given.
  for (const auto& text : refused) Engine::SendMessage("AdsPlatformController", "Android_BannerJson", text);
  StepFrames(2);
  EXPECT_TRUE(log.Has(LogLevel::Warning, "Promotion record refused: no com"));
  EXPECT_TRUE(log.Has(LogLevel::Warning, "Promotion record refused: not JSON"));
  EXPECT_TRUE(log.Has(LogLevel::Warning, "deeper than 4 levels"));
  EXPECT_EQ(ApiAds::cusBanner(), earlier);
}

TEST_F(ApiAdsTest, RewardCallbackProxyRunsThePendingActionAndLogs) {
  ASSERT_TRUE(ApiAds::Init());
  std::vector<bool> outcomes;
  EXPECT_TRUE(ApiAds::ShowRewardVideo([&](bool isReward) { outcomes.push_back(isReward); }));
  LogCapture log;
  // The proxy takes a bool directly instead of a text message, and no frame is stepped before the
  // check, so it runs the pending action within the call. The action stays pending for the second
  // report.
  RewardCallbackProxy proxy;
  proxy.onRewardedAdClosed(true);
  proxy.onRewardedAdClosed(false);
  EXPECT_EQ(outcomes, (std::vector<bool>{true, false}));
  EXPECT_TRUE(log.Has("ENTER callback onSuccess: True"));
  EXPECT_TRUE(log.Has("ENTER callback onSuccess: False"));
}

}  // namespace
}  // namespace dp
