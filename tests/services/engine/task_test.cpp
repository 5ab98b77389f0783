/*
 * Checks coroutine tasks: when their waits end, how they stop, and how exceptions and answers from
 * outside reach them. A task runs up to its first wait inside StartTask and goes on during later
 * Step calls, as long as its owner node lives and its handle is not stopped. Results leave a task
 * through references to the test's variables, because the test only gets a handle back. Frame
 * numbers, counters and a shared journal then show when each part ran.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "services/engine/await_request.h"
#include "services/engine/engine.h"
#include "services/engine/main_thread_queue.h"
#include "services/engine/recorder.h"
#include "services/engine/task_waits.h"
#include "services/log/log.h"

namespace dp {
namespace {

using testing::Recorder;

enum class WaitKind { Seconds, RealSeconds, NextFrame };

// Resumed-at is the frame number in which the task went on after its wait.
Task WaitOnce(WaitKind kind, double seconds, std::uint64_t& resumedAt) {
  switch (kind) {
    case WaitKind::Seconds:
      co_await WaitSeconds(seconds);
      break;
    case WaitKind::RealSeconds:
      co_await WaitRealSeconds(seconds);
      break;
    case WaitKind::NextFrame:
      co_await NextFrame();
      break;
  }
  // The starting value 0 stands for "not resumed yet", so a test must step at least one frame
  // before this can be reached.
  resumedAt = Engine::Current().FrameCount();
}

// Counts its own destruction, which makes the release of a coroutine's frame visible from outside.
struct Guard {
  int& destroyed;
  ~Guard() { ++destroyed; }
};

Task WaitHolding(double seconds, bool& resumed, int& destroyed) {
  // Lives in the coroutine's frame, so it is destroyed with the frame even when the code after the
  // wait never runs.
  Guard guard{destroyed};
  co_await WaitSeconds(seconds);
  resumed = true;
}

class TaskTest : public ::testing::Test {
 protected:
  TaskTest() { Log::SetQuiet(true); }
  ~TaskTest() override { Log::SetQuiet(false); }
  void StepFrames(int frames, double seconds = 0.1) {
    for (int i = 0; i < frames; ++i) engine.Step(seconds);
  }
  // The journal outlives the engine: components write to it while they go.
  std::vector<std::string> journal;
  Engine engine{EngineOptions{.isHeadless = true}};
  // Must stand after the engine, whose screen it is created in.
  Node& owner = engine.Screen().AddChild("Owner");
};

TEST_F(TaskTest, AWaitEndsOnTheFrameThatReachesItsMomentAndNotBefore) {
  struct Case {
    const char* name;
    WaitKind kind;
    double seconds;
    double frameSeconds;
    double timeScale;
    std::uint64_t expectedFrame;
  };
  // The expected frame is the wait divided by frame length times time scale: 0.5 / (0.1 * 0.5) =
  // 10. Real time leaves the scale out, so 0.3 s ends in frame 3 even at scale 0. Steps such as
  // 1/60 are not exact in binary, yet their sum must not push the end one frame later.
  const Case cases[] = {
      {"0.5 s in frames of 0.1 s", WaitKind::Seconds, 0.5, 0.1, 1, 5},
      {"0.5 s at 50 frames per second", WaitKind::Seconds, 0.5, 0.02, 1, 25},
      {"0.5 s at 60 frames per second", WaitKind::Seconds, 0.5, 1.0 / 60, 1, 30},
      {"scaled time at half speed", WaitKind::Seconds, 0.5, 0.1, 0.5, 10},
      {"no time still lets a frame pass", WaitKind::Seconds, 0, 0.1, 1, 1},
      {"real time ignores the time scale", WaitKind::RealSeconds, 0.5, 0.1, 0.5, 5},
      {"real time runs while time is paused", WaitKind::RealSeconds, 0.3, 0.1, 0, 3},
      {"next frame", WaitKind::NextFrame, 0, 0.1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine.SetTimeScale(c.timeScale);
    // The engine is shared by all cases and its frame count runs on, so each case is measured from
    // here.
    const std::uint64_t start = engine.FrameCount();
    std::uint64_t resumedAt = 0;
    engine.StartTask(owner, WaitOnce(c.kind, c.seconds, resumedAt));
    // Steps all but the last frame, so the check after the loop catches a wait that ends too early
    // and the final step one that ends too late.
    for (std::uint64_t i = 0; i < c.expectedFrame - 1; ++i) engine.Step(c.frameSeconds);
    EXPECT_EQ(resumedAt, 0u) << "resumed early";
    engine.Step(c.frameSeconds);
    EXPECT_EQ(resumedAt, start + c.expectedFrame);
  }
}

TEST_F(TaskTest, AStoppedTaskNeverResumesAndReleasesItsFrame) {
  struct Case {
    const char* name;
    std::function<void(Node& taskOwner, TaskHandle& handle)> stop;
  };
  // Covers both ways a task ends early: by its own handle, or because its owner leaves the tree,
  // now, at the end of a frame or together with a parent.
  const Case cases[] = {
      {"stopped by its handle", [](Node&, TaskHandle& handle) { handle.Stop(); }},
      {"owner destroyed now", [](Node& taskOwner, TaskHandle&) { taskOwner.DestroyImmediate(); }},
      {"owner destroyed at the end of the frame", [](Node& taskOwner, TaskHandle&) { taskOwner.Destroy(); }},
      {"owner's parent destroyed", [](Node& taskOwner, TaskHandle&) { taskOwner.Parent()->DestroyImmediate(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Node& parent = owner.AddChild("Parent");
    Node& taskOwner = parent.AddChild("TaskOwner");
    auto& component = taskOwner.Add<Recorder>(journal, "owner");
    bool resumed = false;
    int destroyed = 0;
    TaskHandle handle = component.StartTask(WaitHolding(0.2, resumed, destroyed));
    EXPECT_TRUE(handle.IsRunning());
    // In three of the cases the owner and its component are destroyed by the following frames at
    // the latest, so only the handle may be used from here on.
    c.stop(taskOwner, handle);
    StepFrames(5);
    EXPECT_FALSE(resumed);
    // Exactly one: the frame was released, and not twice.
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(handle.IsRunning());
    EXPECT_EQ(engine.RunningTaskCount(), 0u);
    // Some cases leave the parent in place; it is removed so the next one starts from an empty
    // owner.
    if (Node* left = owner.FindChild("Parent")) left->DestroyImmediate();
  }
}

Task StopSelfThenWait(TaskHandle& self, bool& resumed) {
  // The handle is filled in once StartTask returns, so stop a frame later.
  co_await NextFrame();
  // A coroutine cannot be destroyed while it is running, so this only marks it; it ends when it
  // reaches the wait below.
  self.Stop();
  co_await NextFrame();
  resumed = true;
}

TEST_F(TaskTest, ATaskThatStopsItselfEndsAtItsNextWait) {
  bool resumed = false;
  TaskHandle self;
  // The task takes the variable itself by reference, so it sees the handle assigned here after
  // StartTask returns.
  self = engine.StartTask(owner, StopSelfThenWait(self, resumed));
  StepFrames(3);
  EXPECT_FALSE(resumed);
  EXPECT_FALSE(self.IsRunning());
  EXPECT_EQ(engine.RunningTaskCount(), 0u);
}

// Its own Start hides the recorder's and writes no entry, which is why the expected list has no
// "phases:Start".
class FramePhases : public Recorder {
 public:
  using Recorder::Recorder;
  void Start() override {
    RegisterMethod("Delayed", [this] { Write("delayed call"); });
    // A delay of 0 does not run inside this call but in the same frame's phase for delayed calls,
    // after all updates.
    Invoke("Delayed", 0);
  }
  void Update() override { Write("update"); }
};

Task WriteAfter(std::vector<std::string>& journal, bool endOfFrame, std::string what) {
  if (endOfFrame) {
    co_await EndOfFrame();
  } else {
    co_await NextFrame();
  }
  journal.push_back(what);
}

TEST_F(TaskTest, AFrameRunsUpdatesThenDelayedCallsThenTasksThenEndOfFrameThenDestroys) {
  // Started in the reverse order, so that only the frame's phases can order them.
  engine.StartTask(owner, WriteAfter(journal, true, "end of frame"));
  engine.StartTask(owner, WriteAfter(journal, false, "task"));
  owner.AddChild("Doomed").Add<Recorder>(journal, "doomed");
  owner.Add<FramePhases>(journal, "phases");
  // Marked before the frame, yet it still updates and is destroyed last. Its hooks close the
  // expected list.
  owner.FindChild("Doomed")->Destroy();
  journal.clear();
  engine.Step(0.02);
  // Updates go in tree order: a node's components before its children.
  const std::vector<std::string> expected = {"phases:update", "doomed:Start", "doomed:Update",    "phases:delayed call",
                                             "task",          "end of frame", "doomed:OnDisable", "doomed:OnDestroy"};
  EXPECT_EQ(journal, expected);
}

class StartsWaitingInUpdate : public Component {
 public:
  explicit StartsWaitingInUpdate(WaitKind kind) : kind_(kind) {}
  void Update() override {
    // The task is begun in the update phase of frame 1, before that frame's task phase. Even a
    // wait of 0 s must not end there, so each kind resumes in frame 2.
    if (!started_) StartTask(WaitOnce(kind_, 0, resumedAt));
    started_ = true;
  }
  std::uint64_t resumedAt = 0;

 private:
  WaitKind kind_;
  bool started_ = false;
};

TEST_F(TaskTest, AWaitBegunDuringAFramesUpdatesEndsInALaterFrame) {
  auto& seconds = owner.Add<StartsWaitingInUpdate>(WaitKind::Seconds);
  auto& realSeconds = owner.Add<StartsWaitingInUpdate>(WaitKind::RealSeconds);
  auto& nextFrame = owner.Add<StartsWaitingInUpdate>(WaitKind::NextFrame);
  StepFrames(3);
  EXPECT_EQ(seconds.resumedAt, 2u);
  EXPECT_EQ(realSeconds.resumedAt, 2u);
  EXPECT_EQ(nextFrame.resumedAt, 2u);
}

Task Thrower(const char* message) {
  co_await NextFrame();
  throw std::runtime_error(message);
}

// Has no end of its own; it runs until it is stopped or its owner goes.
Task Counter(int& count) {
  for (;;) {
    co_await NextFrame();
    ++count;
  }
}

Task CatchInner(std::string& caught, bool& wentOn) {
  try {
    // The awaited task throws after its wait, and the exception comes out of this co_await like
    // one from a plain call.
    co_await Thrower("inner trouble");
  } catch (const std::runtime_error& error) {
    caught = error.what();
  }
  co_await NextFrame();
  wentOn = true;
}

TEST_F(TaskTest, AnExceptionEndsOnlyItsOwnTaskAndIsLogged) {
  LogCapture log;
  int count = 0;
  engine.StartTask(owner, Counter(count));
  TaskHandle failing = engine.StartTask(owner, Thrower("boom"));
  StepFrames(3);
  // The other task fails in frame 1, and the counter still gets all three frames.
  EXPECT_EQ(count, 3);
  EXPECT_FALSE(failing.IsRunning());
  EXPECT_TRUE(log.Has(LogLevel::Error, "Task of '/Owner' failed: boom"));
}

TEST_F(TaskTest, AnInnerTaskRunsInsideItsOuterTaskAndPassesItsExceptionOut) {
  std::string caught;
  bool wentOn = false;
  engine.StartTask(owner, CatchInner(caught, wentOn));
  StepFrames(1);
  EXPECT_EQ(caught, "inner trouble");
  // Throwing and catching both happen in frame 1; the wait after the handler then needs a second
  // frame.
  EXPECT_FALSE(wentOn);
  StepFrames(1);
  EXPECT_TRUE(wentOn);
}

Task OuterHolding(bool& resumed, int& destroyed) { co_await WaitHolding(1, resumed, destroyed); }

TEST_F(TaskTest, StoppingAnOuterTaskStopsTheTaskItWaitsIn) {
  bool resumed = false;
  int destroyed = 0;
  TaskHandle handle = engine.StartTask(owner, OuterHolding(resumed, destroyed));
  StepFrames(2);
  // Two frames of 0.1 s are well short of the 1 s wait, so the inner task is still waiting. Its
  // guard must be gone as soon as Stop returns, without another frame.
  handle.Stop();
  EXPECT_EQ(destroyed, 1);
  // 2 s in all, past the moment the inner wait would have ended.
  StepFrames(20);
  EXPECT_FALSE(resumed);
}

// The start function is handed a "done" callback, and the value passed to it becomes the result of
// the co_await.
Task AwaitNumber(AwaitRequest<int>::Start start, int& got, std::uint64_t& frame) {
  got = co_await AwaitRequest<int>(std::move(start));
  frame = Engine::Current().FrameCount();
}

TEST_F(TaskTest, ARequestAnsweredFromAWorkerResumesTheTaskInTheNextFrame) {
  int got = 0;
  std::uint64_t frame = 0;
  std::thread worker;
  engine.StartTask(
      owner, AwaitNumber(
                 [&worker](std::function<void(int)> done) {
                   // The ticket is opened on this thread, before the worker exists. Opened inside
                   // the worker, it could come too late for the frame to know that there is work
                   // to wait for.
                   worker = std::thread([ticket = MainThreadQueue::Instance().StartWork(),
                                         done = std::move(done)]() mutable { ticket.Complete([done] { done(42); }); });
                 },
                 got, frame));
  EXPECT_EQ(got, 0);
  // Headless: the frame waits for the open ticket, so the answer is there.
  engine.Step(0.02);
  worker.join();
  EXPECT_EQ(got, 42);
  // Drained and resumed within the same Step, so the answer costs no extra frame.
  EXPECT_EQ(frame, 1u);
}

TEST_F(TaskTest, ARequestAnsweredAtOnceGoesStraightOn) {
  int got = 0;
  // Starts at 99 because the expected value is 0: the task must have written the count of an
  // engine that has not stepped yet.
  std::uint64_t frame = 99;
  engine.StartTask(owner, AwaitNumber([](std::function<void(int)> done) { done(7); }, got, frame));
  EXPECT_EQ(got, 7);
  EXPECT_EQ(frame, 0u);
}

TEST_F(TaskTest, AnAnswerAfterTheTaskStoppedIsDropped) {
  int got = 0;
  std::uint64_t frame = 0;
  std::function<void(int)> answer;
  TaskHandle handle =
      engine.StartTask(owner, AwaitNumber([&answer](std::function<void(int)> done) { answer = done; }, got, frame));
  handle.Stop();
  // The task's frame is already released, so neither this answer nor a second one may resume it or
  // write to got.
  answer(5);
  answer(6);
  StepFrames(2);
  EXPECT_EQ(got, 0);
}

}  // namespace
}  // namespace dp
