#include "recording/shaped_mix_inputs.h"

#include <gtest/gtest.h>

#include <vector>

#include "services/audio/audio_clip.h"
#include "services/audio/wav_encoder.h"
#include "support/temp_folder.h"

namespace dp {
namespace {

// Each strike of a choked pad lasts until the next strike of another pad of
// its number (plus the short fade), however the take interleaves them;
// unshaped pads are mixed from their own files as before.
TEST(ShapedMixInputsTest, AChokedStrikeLastsUntilAnotherPadOfItsNumberIsStruck) {
  test::TempFolder folder{"shaped_mix"};
  const std::string kit = folder.Path().string();
  const std::vector<float> second(44100, 0.25f);
  for (const char* name : {"pads_1_a0.wav", "pads_1_a1.wav", "pads_1_a2.wav", "pads_1_a3.wav"})
    ASSERT_TRUE(WavEncoder::Write(second.data(), 44100, 1, 44100, kit + "/" + name));
  JsonData document;
  document.pads_1.emplace();
  document.pads_1->a0 = JsonItemPad{.id = "a0", .vol = 100, .choke = 1};
  document.pads_1->a1 = JsonItemPad{.id = "a1", .vol = 100, .choke = 1};
  document.pads_1->a2 = JsonItemPad{.id = "a2", .vol = 100, .choke = 2};
  document.pads_1->a3 = JsonItemPad{.id = "a3", .vol = 100};
  const auto strike = [&kit](const char* id, float seconds) {
    return ShapedMixInputs::Strike{id, kit + "/" + id + ".wav", 0.5f, seconds};
  };
  const std::vector<ShapedMixInputs::Strike> strikes = {strike("pads_1_a0", 0),       strike("pads_1_a0", 0.01f),
                                                        strike("pads_1_a2", 0.02f),   strike("pads_1_a3", 0.03f),
                                                        strike("pads_1_a1", 0.0625f), strike("pads_1_a0", 0.1f)};
  const auto inputs = ShapedMixInputs::Build(strikes, &document, kit);
  ASSERT_EQ(inputs.size(), strikes.size());
  constexpr std::int64_t kFade = 132;
  const std::int64_t expected[] = {2756 + kFade, 2315 + kFade, 44100, 44100, 1654 + kFade, 44100};
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    SCOPED_TRACE(i);
    auto clip = AudioClip::Decode(inputs[i].file);
    ASSERT_TRUE(clip) << inputs[i].file;
    EXPECT_NEAR((*clip)->frames(), expected[i], 1);
    EXPECT_EQ(inputs[i].volume, "0.5");
  }
  EXPECT_EQ(inputs[3].file, kit + "/pads_1_a3.wav") << "an unshaped pad mixes its own file";
  EXPECT_EQ(inputs[4].delay, "62.5");
}

// A strike is mixed from the layer its recorded strength chose, as the pad
// player chooses it live: the last layer whose range holds it, the layers of
// one range in turn, the pad's own sound where none does; and it is as loud
// as it was struck.
TEST(ShapedMixInputsTest, TheRecordedStrengthChoosesTheLayerAndItsLevel) {
  test::TempFolder folder{"shaped_mix_layers"};
  const std::string kit = folder.Path().string();
  // Each file a constant level, so a mixed input tells which it came from.
  const std::vector<std::pair<std::string, float>> files = {
      {"pads_1_a0.wav", 0.1f}, {"soft.wav", 0.2f}, {"hard_1.wav", 0.3f}, {"hard_2.wav", 0.4f}, {"top.wav", 0.5f}};
  for (const auto& [name, level] : files) {
    const std::vector<float> samples(4410, level);
    ASSERT_TRUE(WavEncoder::Write(samples.data(), std::ssize(samples), 1, 44100, kit + "/" + name));
  }
  JsonData document;
  document.pads_1.emplace();
  document.pads_1->a0 = JsonItemPad{.id = "a0",
                                    .vol = 100,
                                    .layers = {{"soft.wav", 0.1, 0.5, 1.0},
                                               {"hard_1.wav", 0.5, 1.0, 0.5},
                                               {"hard_2.wav", 0.5, 1.0, 0.5},
                                               {"top.wav", 0.9, 1.0, 1.0}}};
  struct Case {
    float strength;
    float level;  // of the file it mixes
    const char* volume;
  };
  const Case cases[] = {
      {0.3f, 0.2f, "0.15"},    // soft
      {0.7f, 0.3f, "0.175"},   // hard, its first
      {0.5f, 0.4f, "0.125"},   // both ranges hold it: the later, hard, its second
      {0.6f, 0.3f, "0.15"},    // hard, round again
      {0.95f, 0.5f, "0.475"},  // top, which comes after the hard ones
      {0.05f, 0.1f, "0.025"},  // no range holds it: the pad's own sound
  };
  std::vector<ShapedMixInputs::Strike> strikes;
  for (const Case& c : cases)
    strikes.push_back({"pads_1_a0", kit + "/pads_1_a0.wav", 0.5f, static_cast<float>(strikes.size()), c.strength});
  const auto inputs = ShapedMixInputs::Build(strikes, &document, kit);
  ASSERT_EQ(inputs.size(), std::size(cases));
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    SCOPED_TRACE("strength " + std::to_string(cases[i].strength));
    auto clip = AudioClip::Decode(inputs[i].file);
    ASSERT_TRUE(clip) << inputs[i].file;
    EXPECT_NEAR((*clip)->data()[2000], cases[i].level, 0.002);
    EXPECT_EQ(inputs[i].volume, cases[i].volume);
  }
}

}  // namespace
}  // namespace dp
