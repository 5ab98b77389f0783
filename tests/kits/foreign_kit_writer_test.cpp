/*
 * Checks how a kit read from another program is turned into a kit document and a list of sample
 * conversions, and how those conversions are then run. MakePlan is tested alone: its paths name no
 * real files, as it just decides on names and layers. Start is tested with real files, where a
 * sample turns out to be unreadable only when it is converted, so the document has to be adjusted
 * afterwards.
 */
#include "kits/foreign_kit_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "services/engine/main_thread_queue.h"
#include "support/drumkit_files.h"
#include "support/temp_folder.h"

namespace dp {
namespace {

// Gain is fixed at 1 and the last two values at 0, so tests vary just path and velocity range.
ForeignLayer Layer(std::string path, double min, double max) { return {std::move(path), min, max, 1.0, 0, 0}; }

// A sample shared by instruments is converted once; past sixteen layers
// the loudest still stays, as the pad's own sound.
TEST(ForeignKitWriter, PlansEverySampleOnceAndKeepsTheLoudestLayer) {
  ForeignKit kit{.name = "K", .author = "A", .pads = {}, .notes = {"from the reader"}};
  ForeignPad many{.label = "Many", .layers = {}};
  // Each layer covers a twentieth of the range: number 3 runs from 0.15 to 0.2, and number 19 from
  // 0.95 to 1.
  for (int i = 0; i < 20; ++i) many.layers.push_back(Layer("/s/" + std::to_string(i), i / 20.0, (i + 1) / 20.0));
  std::swap(many.layers[3], many.layers[19]);  // the loudest among the first
  kit.pads.push_back(many);
  kit.pads.push_back({.label = "Shared", .layers = {Layer("/s/0", 0, 1)}});
  const ForeignKitWriter::Plan plan = ForeignKitWriter::MakePlan(kit);

  const JsonItemPad& first = *plan.document.pads_1->a0;
  ASSERT_EQ(first.layers.size(), JsonItemPad::kMaxLayers);
  EXPECT_EQ(first.layers[3].sound, "pads_1_a0.wav");
  EXPECT_DOUBLE_EQ(first.layers[3].max, 1.0);
  EXPECT_TRUE(plan.document.pads_1->a1->layers.empty());
  // Sixteen layers and the second pad make seventeen uses, but /s/0 serves both pads, so sixteen
  // conversions are enough.
  ASSERT_EQ(plan.conversions.size(), 16u);
  EXPECT_EQ(plan.conversions[1].source, "/s/0");
  EXPECT_EQ(plan.conversions[1].files, (std::vector<std::string>{"pads_1_a0_2.wav", "pads_1_a1.wav"}));
  // Notes handed in by the reader come first, followed by those of the plan.
  EXPECT_EQ(plan.notes,
            (std::vector<std::string>{"from the reader", "instrument Many: 4 of its 20 layers left out (at most 16)"}));
}

// A loudest sample that cannot be read leaves the pad its next one.
TEST(ForeignKitWriter, APadWhoseLoudestSampleIsBrokenPlaysItsNextLayer) {
  test::TempFolder source("writer_source");
  test::TempFolder target("writer_target");
  ASSERT_TRUE(test::WriteSample(source.At("soft.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 441));
  std::ofstream(source.At("hard.wav")) << "RIFF broken";
  ForeignKit kit{.name = "K", .author = "", .pads = {}, .notes = {}};
  kit.pads.push_back(
      {.label = "Snare", .layers = {Layer(source.At("soft.wav"), 0, 0.5), Layer(source.At("hard.wav"), 0.5, 1)}});

  // The optional tells a callback that never came from one that brought an error.
  std::optional<Result<ForeignKitWriter::Written>> answer;
  ForeignKitWriter::Start(kit, target.Path().string() + "/", nullptr,
                          [&](Result<ForeignKitWriter::Written> written) { answer = std::move(written); });
  // The callback writes to a local variable, so the work has to finish before the test goes on.
  MainThreadQueue::Instance().WaitForOpenWork();
  ASSERT_TRUE(answer && *answer) << (answer ? answer->error().message : "no answer");
  const JsonItemPad& pad = *(*answer)->document.pads_1->a0;
  // The soft layer takes over the pad's own file name but keeps its range of 0 to 0.5.
  EXPECT_EQ(pad.layers, (std::vector<JsonPadLayer>{{"pads_1_a0.wav", 0, 0.5, 1}}));
  ASSERT_EQ((*answer)->notes.size(), 1u);
  EXPECT_TRUE((*answer)->notes[0].starts_with("sample " + source.At("hard.wav") + " left out")) << (*answer)->notes[0];
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(target.Path())) files.push_back(entry.path().filename());
  EXPECT_EQ(files, std::vector<std::string>{"pads_1_a0.wav"});
}

}  // namespace
}  // namespace dp
