/*
 * Exercises the bridge in both directions. Calls go through whichever back end SetCurrent
 * installed: a recording fake that logs calls and plays scripted answers, or a registry that
 * forwards them to a C++ component by class name. Messages come back from another thread and must
 * reach the sink on the main thread. The current back end and the sink are global, so the fixture
 * clears both after each test.
 */
#include "services/bridge/bridge.h"

#include <gtest/gtest.h>

#include <thread>

#include "services/bridge/bridge_messages.h"
#include "services/bridge/bridge_registry.h"
#include "services/bridge/recording_bridge.h"
#include "services/engine/main_thread_queue.h"

namespace dp {
namespace {

// Restores the empty bridge so one test's back end never leaks into another.
class BridgeTest : public ::testing::Test {
 protected:
  void TearDown() override {
    Bridge::SetCurrent(nullptr);
    // The sink of the message test captures that test's locals by reference, so it must not
    // outlive the test body.
    BridgeMessages::SetSink(nullptr);
  }
};

TEST_F(BridgeTest, RecordingFakeKeepsCallsInOrderWithTypedArguments) {
  auto fake = std::make_shared<RecordingBridge>();
  // The test keeps its own pointer to the fake, to script answers and read the log while calls go
  // through Bridge.
  Bridge::SetCurrent(fake);
  Bridge& bridge = Bridge::Current();
  auto player = bridge.FindClass("audio.Player");
  ASSERT_TRUE(player);

  fake->SetResult("LoadAudio", true);
  ASSERT_TRUE(bridge.CallVoid(*player, "Init", {JavaActivity{}}));
  auto loaded = bridge.CallBool(*player, "LoadAudio", {JavaString{"/kits/a.wav"}, std::string("pads_1_a0")});
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(*loaded);
  ASSERT_TRUE(bridge.CallVoid(*player, "Play", {std::string("pads_1_a0"), 0.5f}));
  ASSERT_TRUE(bridge.CallVoid(*player, "SetOrientationGame", {2, false, JavaMap{{{"k", "v"}}}}));

  const std::vector<BridgeCall> expected = {
      {"audio.Player", "Init", {JavaActivity{}}},
      {"audio.Player", "LoadAudio", {JavaString{"/kits/a.wav"}, std::string("pads_1_a0")}},
      {"audio.Player", "Play", {std::string("pads_1_a0"), 0.5f}},
      {"audio.Player", "SetOrientationGame", {2, false, JavaMap{{{"k", "v"}}}}},
  };
  // Stops the test on a size mismatch, before the loop indexes both lists.
  ASSERT_EQ(fake->Calls().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(fake->Calls()[i].className, expected[i].className) << i;
    EXPECT_EQ(fake->Calls()[i].method, expected[i].method) << i;
    // The variant index tells an int from a float and a text from a Java string.
    EXPECT_EQ(fake->Calls()[i].args, expected[i].args) << i;
  }
}

TEST_F(BridgeTest, RecordingFakeScriptsFailuresAndEmptyAnswers) {
  RecordingBridge fake;
  fake.SetMissingClass("gone.Class");
  EXPECT_FALSE(fake.FindClass("gone.Class"));
  const JavaClass ads{"ads.Api"};
  // An unscripted method succeeds with false; it does not fail. Hence the two checks, first of the
  // result and then of the value in it.
  auto unscripted = fake.CallBool(ads, "IsRewardReady");
  ASSERT_TRUE(unscripted);
  EXPECT_FALSE(*unscripted);
  fake.SetFailure("ShowToast", "java.lang.NoSuchMethodError");
  auto thrown = fake.CallVoid(ads, "ShowToast", {std::string("hi")});
  ASSERT_FALSE(thrown);
  EXPECT_EQ(thrown.error().message, "java.lang.NoSuchMethodError");
  // A call that was scripted to fail is still recorded.
  EXPECT_EQ(fake.CallsOf("ShowToast").size(), 1u);
}

// A component with state, so a test can tell that successive calls reach the same object. Add
// answers the running total, not its argument, and takes exactly one int; with any other arguments
// it ends in the same failure as an unknown method.
class Counter : public BridgeComponent {
 public:
  Result<BridgeValue> CallStatic(const std::string& method, const BridgeArgs& args) override {
    if (method == "Add" && args.size() == 1 && std::holds_alternative<int>(args[0])) {
      total += std::get<int>(args[0]);
      return BridgeValue{total};
    }
    if (method == "Name") return BridgeValue{std::string("counter")};
    return Fail("no method " + method);
  }
  int total = 0;
};

TEST_F(BridgeTest, RegistryRoutesCallsToTheRegisteredComponent) {
  auto registry = std::make_shared<BridgeRegistry>();
  auto counter = std::make_shared<Counter>();
  registry->Register("host.Counter", counter);
  Bridge::SetCurrent(registry);
  Bridge& bridge = Bridge::Current();

  auto javaClass = bridge.FindClass("host.Counter");
  ASSERT_TRUE(javaClass);
  // A failed call becomes -1, which no expected total equals. The totals run 3, 7 and, after the
  // void call, 8.
  EXPECT_EQ(bridge.CallInt(*javaClass, "Add", {3}).value_or(-1), 3);
  EXPECT_EQ(bridge.CallInt(*javaClass, "Add", {4}).value_or(-1), 7);
  EXPECT_TRUE(bridge.CallVoid(*javaClass, "Add", {1}));  // a void call ignores the answer
  EXPECT_EQ(counter->total, 8);

  EXPECT_FALSE(bridge.FindClass("host.Missing"));
  // A JavaClass made by hand skips FindClass, so the call itself has to refuse an unregistered
  // name.
  EXPECT_FALSE(bridge.CallVoid(JavaClass{"host.Missing"}, "Add", {1}));
  EXPECT_FALSE(bridge.CallVoid(*javaClass, "Subtract", {1}));
  // Asking for a bool where the component answers text is a failure, not a guess.
  auto wrongType = bridge.CallBool(*javaClass, "Name");
  ASSERT_FALSE(wrongType);
  EXPECT_NE(wrongType.error().message.find("returned text"), std::string::npos) << wrongType.error().message;
}

TEST_F(BridgeTest, MessageFromAnotherThreadReachesTheSinkOnTheMainThread) {
  const auto mainThread = std::this_thread::get_id();
  std::vector<std::string> received;
  bool onMainThread = false;
  BridgeMessages::SetSink([&](const std::string& object, const std::string& method, const std::string& text) {
    onMainThread = std::this_thread::get_id() == mainThread;
    received.push_back(object + "." + method + "(" + text + ")");
  });
  // Opened before the thread starts, so the wait below has open work to wait for however late the
  // thread runs.
  auto ticket = MainThreadQueue::Instance().StartWork();
  std::thread javaSide([&ticket] {
    BridgeMessages::Send("AdsPlatformController", "Android_OnRewardClosed", "1");
    // Completed only after Send, so the wait cannot end before the message has been sent.
    ticket.Complete(nullptr);
  });
  // The sink runs on this thread during the wait, which is why received and onMainThread need no
  // lock.
  MainThreadQueue::Instance().WaitForOpenWork();
  // The thread holds ticket by reference, so it must finish before ticket goes out of scope.
  javaSide.join();
  ASSERT_EQ(received, std::vector<std::string>{"AdsPlatformController.Android_OnRewardClosed(1)"});
  EXPECT_TRUE(onMainThread);
}

// Current() can be used even with nothing installed: the lookup returns a failure.
TEST_F(BridgeTest, WithoutABackEndEveryLookupFails) { EXPECT_FALSE(Bridge::Current().FindClass("any.Class")); }

}  // namespace
}  // namespace dp
