/*
 * Checks the engine's frame loop from outside: delayed calls, messages by object name and the
 * change of screens. Nothing moves on its own; a test calls Step with a made-up frame length, and
 * the work asked for before it is done inside that call. Components note the frame number, the
 * thread or the hook they were called with, and the test compares these notes afterwards. Refused
 * or undeliverable requests are checked through the log or a returned error.
 */
#include "services/engine/engine.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "services/engine/recorder.h"
#include "services/log/log.h"

namespace dp {
namespace {

using testing::Recorder;

class EngineTest : public ::testing::Test {
 protected:
  // Quiet does not hide messages from LogCapture, which the tests below still search.
  EngineTest() { Log::SetQuiet(true); }
  ~EngineTest() override { Log::SetQuiet(false); }
  void StepFrames(int frames, double seconds = 0.1) {
    for (int i = 0; i < frames; ++i) engine.Step(seconds);
  }
  // The journal outlives the engine: components write to it while they go.
  std::vector<std::string> journal;
  Engine engine{EngineOptions{.isHeadless = true}};
};

// Offers two methods by name, the only way Invoke and SendMessage can reach it, and notes the
// text, thread or frame number of each call.
class Receiver : public Component {
 public:
  Receiver() {
    RegisterMethod("OnRewardComplete", [this](const std::string& text) {
      texts.push_back(text);
      threads.push_back(std::this_thread::get_id());
    });
    RegisterMethod("jedawaktu", [this] { calls.push_back(Engine::Current().FrameCount()); });
  }
  std::vector<std::string> texts;
  std::vector<std::thread::id> threads;
  std::vector<std::uint64_t> calls;
};

TEST_F(EngineTest, ADelayedCallRunsOnceAtItsTime) {
  auto& receiver = engine.Screen().AddChild("Splash").Add<Receiver>();
  receiver.Invoke("jedawaktu", 0.5);
  EXPECT_TRUE(receiver.IsInvoking("jedawaktu"));
  StepFrames(10);
  // 0.5 s in frames of 0.1 s falls due in frame 5. Ten frames are stepped, so a single entry also
  // shows that the call does not repeat.
  EXPECT_EQ(receiver.calls, std::vector<std::uint64_t>{5});
  EXPECT_FALSE(receiver.IsInvoking("jedawaktu"));
}

TEST_F(EngineTest, ACancelledOrOrphanedDelayedCallNeverRuns) {
  auto& cancelled = engine.Screen().AddChild("cancelled").Add<Receiver>();
  cancelled.Invoke("jedawaktu", 0.2);
  // A second call under the same name stands beside the first; one CancelInvoke has to remove
  // both, as five frames of 0.1 s would reach 0.2 s and 0.3 s.
  cancelled.Invoke("jedawaktu", 0.3);
  cancelled.CancelInvoke("jedawaktu");
  auto& orphan = engine.Screen().AddChild("orphan").Add<Receiver>();
  orphan.Invoke("jedawaktu", 0.2);
  // The reference is dead from here on, so nothing reads its list later. A call that still ran
  // would touch a destroyed component.
  orphan.GetNode().DestroyImmediate();
  LogCapture log;
  auto& missing = engine.Screen().AddChild("missing").Add<Receiver>();
  missing.Invoke("NoSuchMethod", 0.1);
  StepFrames(5);
  EXPECT_TRUE(cancelled.calls.empty());
  EXPECT_TRUE(log.Has(LogLevel::Error, "Delayed call NoSuchMethod: Receiver on '/missing' has no such method"));
}

TEST_F(EngineTest, AMessageFromAnotherThreadReachesItsHandlerOnTheMainThread) {
  Node& controller = engine.Screen().AddChild("AdsPlatformController");
  auto& receiver = controller.Add<Receiver>();
  // The node leaves the screen for the persistent tree, where messages must still find it by name;
  // the references to it stay valid.
  engine.MakePersistent(controller);
  std::thread sender([] { Engine::SendMessage("AdsPlatformController", "OnRewardComplete", "1"); });
  // Joined before the check, so the message has surely been sent and the empty list shows that it
  // waits for a frame.
  sender.join();
  EXPECT_TRUE(receiver.texts.empty()) << "delivered only inside a frame";
  engine.Step(0.02);
  EXPECT_EQ(receiver.texts, std::vector<std::string>{"1"});
  EXPECT_EQ(receiver.threads, std::vector<std::thread::id>{std::this_thread::get_id()});
}

TEST_F(EngineTest, AMessageNobodyTakesIsLogged) {
  engine.Screen().AddChild("Hidden").Add<Receiver>();
  engine.Screen().FindChild("Hidden")->SetActive(false);
  engine.Screen().AddChild("FFMpegWrapper").Add<Receiver>();
  LogCapture log;
  // Three ways to miss: no object of that name, one that is switched off and so counts as not
  // live, and a live one without the method. The third gets a different text.
  Engine::SendMessage("Nobody", "OnRewardComplete", "1");
  Engine::SendMessage("Hidden", "OnRewardComplete", "1");
  Engine::SendMessage("FFMpegWrapper", "OnNoSuchThing", "x");
  engine.Step(0.02);
  EXPECT_TRUE(log.Has(LogLevel::Error, "Message OnRewardComplete for 'Nobody': no live object has that name"));
  EXPECT_TRUE(log.Has(LogLevel::Error, "Message OnRewardComplete for 'Hidden': no live object has that name"));
  EXPECT_TRUE(
      log.Has(LogLevel::Error, "Message OnNoSuchThing for 'FFMpegWrapper': no component there has that method"));
}

// Registers two screens whose builders fill the given root with one journal-writing component
// each, so the order of teardown and setup can be read from one list.
class ScreensTest : public EngineTest {
 protected:
  ScreensTest() {
    engine.RegisterScreen("Splash", [this](Node& root) { root.AddChild("Loader").Add<Recorder>(journal, "splash"); });
    engine.RegisterScreen("DrumPads", [this](Node& root) { root.AddChild("Board").Add<Recorder>(journal, "board"); });
  }
};

TEST_F(ScreensTest, AScreenLoadedInTheBackgroundWaitsUntilItsActivationIsAllowed) {
  ASSERT_TRUE(engine.LoadScreen("Splash"));
  engine.Step(0.02);
  ASSERT_EQ(engine.ScreenName(), "Splash");
  Node& survivor = engine.Screen().AddChild("AdsPlatformController");
  survivor.Add<Recorder>(journal, "ads");
  engine.MakePersistent(survivor);

  auto load = engine.LoadScreenInBackground("DrumPads");
  ASSERT_TRUE(load);
  // The first star opens the result, the second the pointer-like value inside it.
  auto& operation = **load;
  EXPECT_FLOAT_EQ(operation.Progress(), 0);
  StepFrames(3);
  EXPECT_EQ(engine.ScreenName(), "Splash");
  // Progress stops at 0.9 while the screen is ready but not allowed to take over; 1 is reported
  // only once it is active.
  EXPECT_FLOAT_EQ(operation.Progress(), 0.9f);
  EXPECT_FALSE(operation.IsDone());

  operation.SetAllowActivation(true);
  // Drops the entries of the earlier frames, so the list holds just the frame of the change.
  journal.clear();
  engine.Step(0.02);
  EXPECT_EQ(engine.ScreenName(), "DrumPads");
  EXPECT_TRUE(operation.IsDone());
  EXPECT_FLOAT_EQ(operation.Progress(), 1);
  EXPECT_NE(engine.Screen().FindChild("Board"), nullptr);
  EXPECT_EQ(engine.Screen().FindChild("Loader"), nullptr);
  EXPECT_EQ(engine.Persistent().FindChild("AdsPlatformController"), &survivor);
  const std::vector<std::string> expected = {"splash:OnDisable", "splash:OnDestroy", "board:OnEnable",
                                             "board:Start",      "board:Update",     "ads:Update"};
  // The old screen is disabled and destroyed before the new one is enabled, and the new one gets
  // Start and Update in the same frame. The persistent node is neither disabled nor destroyed and
  // updates after the screen.
  EXPECT_EQ(journal, expected);
}

TEST_F(ScreensTest, ALoadTakesEffectInTheNextFrameAndAnUnknownScreenIsRefused) {
  ASSERT_TRUE(engine.LoadScreen("Splash"));
  // LoadScreen only notes the request; the name stays empty until the next Step makes the change.
  // An unregistered name is refused in the call itself, so the caller sees the error at once.
  EXPECT_EQ(engine.ScreenName(), "");
  engine.Step(0.02);
  EXPECT_EQ(engine.ScreenName(), "Splash");
  EXPECT_FALSE(engine.LoadScreen("Nowhere"));
  EXPECT_FALSE(engine.LoadScreenInBackground("Nowhere"));
  EXPECT_EQ(engine.LoadScreen("Nowhere").error().message, "No screen named \"Nowhere\" is registered");
}

}  // namespace
}  // namespace dp
