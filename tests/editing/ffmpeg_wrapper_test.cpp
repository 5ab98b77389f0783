/*
 * Follows converter jobs from the call to the report. The first job makes the receiver and inits
 * the Java side; a job that goes ahead cancels the one before and then executes, and reports go to
 * the handlers kept from it. The init flag and the handlers are shared between jobs, so the order
 * of calls within a test matters. A missing input or a quote in a path is refused at once through
 * the error handler, without an Execute.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "editing/ffmpeg_command.h"
#include "editing/ffmpeg_wrapper.h"
#include "services/bridge/recording_bridge.h"
#include "services/engine/engine.h"
#include "services/log/log.h"
#include "support/temp_folder.h"

namespace dp {
namespace {

// The converter is a peer: the recording bridge shows what reaches it, and its
// reports are sent to the receiver by name as the converter would.
class FFMpegWrapperTest : public ::testing::Test {
 protected:
  FFMpegWrapperTest() {
    // The static flag could still be set from an earlier test, and then no Init would be recorded.
    FFMpegWrapper::isInit = false;
    Bridge::SetCurrent(bridge);
    engine.RegisterScreen("Other", [](Node&) {});
    // Mp3ToWavMono and AddEffect refuse a missing input, so the file has to exist, though its text
    // is no real sound.
    Touch(input);
  }
  ~FFMpegWrapperTest() override {
    Bridge::SetCurrent(nullptr);
    FFMpegWrapper::isInit = false;
  }

  // The temporary stream closes at the end of the statement, so the file is complete on return; an
  // existing one is overwritten.
  static void Touch(const std::string& path) { std::ofstream(path) << "sound"; }

  // What the converter would send back, delivered in the next frame.
  void Report(const std::string& method, const std::string& text) {
    Engine::SendMessage(FFMpegWrapper::kObjectName, method, text);
    engine.Step(0.02);
  }

  std::vector<std::string> Methods() const {
    std::vector<std::string> methods;
    for (const auto& call : bridge->Calls()) methods.push_back(call.method);
    return methods;
  }

  // The handler holds a reference to texts, so the vector must live for as long as a report can
  // still arrive.
  FFMpegWrapper::Callback Into(std::vector<std::string>& texts) {
    return [&texts](const std::string& text) { texts.push_back(text); };
  }

  Engine engine{{.isHeadless = true}};
  std::shared_ptr<RecordingBridge> bridge = std::make_shared<RecordingBridge>();
  // Must be declared before input and output, whose initializers use it.
  test::TempFolder folder{"ffmpeg_wrapper"};
  std::string input = folder.At("in put.mp3");
  std::string output = folder.At("pads_1_a0.wav");
};

TEST_F(FFMpegWrapperTest, FirstJobMakesTheReceiverAndInitsOnceThenEveryJobCancelsBeforeItRuns) {
  FFMpegWrapper::Mp3ToWavMono(input, output, {}, {}, {});
  FFMpegWrapper::ConcatAudioToMp3("-hide_banner -y", {}, {}, {});
  FFMpegWrapper::AddEffect(input, output, 1.5f, 0, {}, {}, {});
  // One Init, then a Cancel and an Execute for each of the three jobs: 1 + 3 * 2 = 7 calls.
  EXPECT_EQ(Methods(),
            (std::vector<std::string>{"Init", "Cancel", "Execute", "Cancel", "Execute", "Cancel", "Execute"}));
  const auto& init = bridge->Calls()[0];
  EXPECT_EQ(init.className, FFMpegWrapper::classJavaBridge);
  EXPECT_EQ(init.args, (BridgeArgs{JavaActivity{}, false}));
  auto executes = bridge->CallsOf("Execute");
  EXPECT_EQ(executes[0].args, (BridgeArgs{JavaString{ffmpeg_command::MonoCommand(input, output)}}));
  // The concat job hands its command on unchanged, while the other two build theirs from the
  // paths.
  EXPECT_EQ(executes[1].args, (BridgeArgs{JavaString{"-hide_banner -y"}}));
  EXPECT_EQ(executes[2].args, (BridgeArgs{JavaString{ffmpeg_command::EffectCommand(input, output, 1.5f, 0)}}));

  // One receiver, among the persistent objects: it outlives the screen.
  FFMpegWrapper* receiver = FFMpegWrapper::Receiver();
  ASSERT_NE(receiver, nullptr);
  ASSERT_TRUE(engine.LoadScreen("Other"));
  engine.Step(0.02);
  EXPECT_EQ(FFMpegWrapper::Receiver(), receiver);
  EXPECT_EQ(engine.FindLive(FFMpegWrapper::kObjectName), &receiver->GetNode());
  // A job after the screen change has to reuse the receiver: no second Init and no second node.
  FFMpegWrapper::Mp3ToWavMono(input, output, {}, {}, {});
  EXPECT_EQ(bridge->CallsOf("Init").size(), 1u);
  std::size_t receivers = 0;
  // The comparison adds 0 or 1, so the sum is the number of persistent nodes with the receiver's
  // name.
  for (Node* node : engine.Persistent().Children()) receivers += node->Name() == FFMpegWrapper::kObjectName;
  EXPECT_EQ(receivers, 1u);
}

TEST_F(FFMpegWrapperTest, ReportsGoToTheLatestJobsHandlersOnly) {
  std::vector<std::string> firstDone, firstErrors, secondDone, secondErrors;
  FFMpegWrapper::Mp3ToWavMono(input, output, Into(firstDone), Into(firstErrors), {});
  // Replaces the handlers of the first job, which has not reported yet.
  FFMpegWrapper::ConcatAudioToMp3("mix", Into(secondDone), Into(secondErrors), {});
  LogCapture log;
  Report("OnError", "Invalid data found when processing input");
  Report("OnSuccess", "OK");
  Report("OnLog", "size=10kB");
  EXPECT_TRUE(firstDone.empty());
  EXPECT_TRUE(firstErrors.empty());
  EXPECT_EQ(secondErrors, (std::vector<std::string>{"Invalid data found when processing input"}));
  EXPECT_EQ(secondDone, (std::vector<std::string>{"OK"}));
  // An error report is logged as well as passed to the handler.
  EXPECT_TRUE(log.Has(LogLevel::Error, "Invalid data found when processing input"));
  EXPECT_TRUE(log.Has("size=10kB"));
}

TEST_F(FFMpegWrapperTest, MonoConversionOfAMissingFileFailsWithoutAJob) {
  std::vector<std::string> errors;
  FFMpegWrapper::Mp3ToWavMono(folder.At("gone.mp3"), output, {}, Into(errors), {});
  EXPECT_EQ(errors, (std::vector<std::string>{"File not exist."}));
  // The mono conversion looks for the file only after Cancel, so a job already under way is
  // stopped even though this one is refused.
  EXPECT_EQ(Methods(), (std::vector<std::string>{"Init", "Cancel"}));
  // Without an error handler it is simply nothing.
  FFMpegWrapper::Mp3ToWavMono(folder.At("gone.mp3"), output, {}, {}, {});
  EXPECT_TRUE(bridge->CallsOf("Execute").empty());
}

TEST_F(FFMpegWrapperTest, MonoConversionDeletesAnOldOutputBeforeTheJobButEffectLeavesIt) {
  Touch(output);
  // The effect job goes first, while the old output is still there; after the mono conversion
  // there would be nothing left to keep.
  FFMpegWrapper::AddEffect(input, output, 2.0f, 3, {}, {}, {});
  EXPECT_TRUE(std::filesystem::exists(output));
  FFMpegWrapper::Mp3ToWavMono(input, output, {}, {}, {});
  EXPECT_FALSE(std::filesystem::exists(output));
  EXPECT_EQ(bridge->CallsOf("Execute").size(), 2u);
}

TEST_F(FFMpegWrapperTest, ASoundConvertedOntoItselfIsNotDeletedFirst) {
  // The output is the input spelled another way, with an extra dot folder in the path, so
  // comparing the two texts would not show it. Deleting the old output here would destroy the
  // source before the job reads it.
  FFMpegWrapper::Mp3ToWavMono(input, folder.At(".") + "/in put.mp3", {}, {}, {});
  EXPECT_TRUE(std::filesystem::exists(input));
  EXPECT_EQ(bridge->CallsOf("Execute").size(), 1u);
}

TEST_F(FFMpegWrapperTest, EffectOfAMissingFileKeepsTheHandlersOfTheJobBefore) {
  std::vector<std::string> done, refused;
  FFMpegWrapper::Mp3ToWavMono(input, output, Into(done), {}, {});
  // Unlike the mono conversion, the effect checks its input before it cancels or takes over the
  // handlers.
  FFMpegWrapper::AddEffect(folder.At("gone.ogg"), output, 1.5f, 1, {}, Into(refused), {});
  EXPECT_EQ(refused, (std::vector<std::string>{"File not exist."}));
  // No cancel: the first job goes on and its report still reaches it.
  EXPECT_EQ(Methods(), (std::vector<std::string>{"Init", "Cancel", "Execute"}));
  Report("OnSuccess", "OK");
  EXPECT_EQ(done, (std::vector<std::string>{"OK"}));
}

TEST_F(FFMpegWrapperTest, APathWithADoubleQuoteIsRefusedThroughTheErrorHandler) {
  const std::string quoted = folder.At("my \"best\" kick.mp3");
  // The file really exists, so the quote is the only reason for a refusal.
  Touch(quoted);
  std::vector<std::string> errors;
  FFMpegWrapper::Mp3ToWavMono(quoted, output, {}, Into(errors), {});
  // This time the quote is in the output path. Both refusals land in one vector, in call order.
  FFMpegWrapper::AddEffect(input, folder.At("out\".wav"), 1.5f, 0, {}, Into(errors), {});
  ASSERT_EQ(errors.size(), 2u);
  // The message is a fixed start followed by the path at fault, which tells input from output.
  EXPECT_EQ(errors[0], FFMpegWrapper::kQuoteInPath + quoted);
  EXPECT_EQ(errors[1], FFMpegWrapper::kQuoteInPath + folder.At("out\".wav"));
  EXPECT_TRUE(bridge->CallsOf("Execute").empty());
  EXPECT_TRUE(std::filesystem::exists(quoted));
}

TEST_F(FFMpegWrapperTest, FailedConverterCallsAreSwallowed) {
  // A failed Init does not stop Cancel and Execute from being tried, and neither handler hears of
  // the failures.
  bridge->SetFailure("Init", "no activity");
  bridge->SetFailure("Cancel", "java.lang.NullPointerException");
  bridge->SetFailure("Execute", "java.lang.NullPointerException");
  std::vector<std::string> done, errors;
  FFMpegWrapper::Mp3ToWavMono(input, output, Into(done), Into(errors), {});
  EXPECT_EQ(Methods(), (std::vector<std::string>{"Init", "Cancel", "Execute"}));
  EXPECT_TRUE(done.empty());
  EXPECT_TRUE(errors.empty());

  // Without the converter at all nothing is called and nothing breaks.
  bridge->SetMissingClass(FFMpegWrapper::classJavaBridge);
  FFMpegWrapper::ConcatAudioToMp3("mix", Into(done), Into(errors), {});
  // These three are still the calls of the job above; a missing class adds none.
  EXPECT_EQ(bridge->Calls().size(), 3u);
  EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace dp
