/*
 * Tests the converter's own mixing in its two stages. Parse accepts a command line only in the
 * form that MixCommand builds and turns it into inputs with volumes and delays in samples; Render
 * then sums the files and writes the output. Either stage can decline, Parse by returning nothing
 * and Render through its outcome, and a declined job must leave no file behind.
 */
#include "host/converter/native_mix.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editing/ffmpeg_command.h"
#include "host/converter/converter_command.h"
#include "host_converter/sound_files.h"
#include "support/temp_folder.h"

namespace dp {
namespace {

// The line must have balanced quotes, because the result is used unchecked.
std::vector<std::string> Args(const std::string& line) { return *converter_command::Split(line); }

// The accepted form, from which most of the refused lines below differ in one detail.
const std::string kTwo = ffmpeg_command::MixCommand({{"a.wav", "0.4", "12.5"}, {"b c.wav", "1", "1000"}}, "o.wav");

TEST(NativeMixTest, TakesExactlyTheMixForm) {
  auto mix = NativeMix::Parse(Args(kTwo));
  ASSERT_TRUE(mix);
  ASSERT_EQ(mix->Inputs().size(), 2u);
  EXPECT_EQ(mix->Inputs()[1].file, "b c.wav");
  EXPECT_FLOAT_EQ(mix->Inputs()[0].volume, 0.4f);
  EXPECT_EQ(mix->Inputs()[0].delaySamples, 551);  // 12.5 ms at 44100 Hz is 551.25 samples
  EXPECT_EQ(mix->Inputs()[1].delaySamples, 44100);
  EXPECT_EQ(mix->Output(), "o.wav");

  // Changes the first match only. If from does not occur, replace throws std::out_of_range, so an
  // outdated pattern cannot pass unnoticed.
  auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  // Anything else is ffmpeg's to run.
  const std::vector<std::string> others = {
      replaced(kTwo, "normalize=0", "normalize=1"),
      replaced(kTwo, "amix=2", "amix=3"),
      replaced(kTwo, "1000|1000", "1000|999"),
      replaced(kTwo, "12.5|12.5", "-5|-5"),
      replaced(kTwo, "volume=0.4", "volume=1+1"),
      replaced(kTwo, "volume=0.4", "volume=0.4:precision=fixed"),
      replaced(kTwo, "-ar 44100", "-ar 48000"),
      replaced(kTwo, "pcm_s16le", "pcm_f32le"),
      replaced(kTwo, "-hide_banner -y", "-hide_banner -y -re"),
      replaced(kTwo, "[b0][b1]", "[b1][b0]"),
      kTwo + " extra.wav",
      ffmpeg_command::MonoCommand("a.wav", "o.wav"),
  };
  for (const std::string& other : others) EXPECT_FALSE(NativeMix::Parse(Args(other))) << other;
}

TEST(NativeMixTest, DelaysBecomeSamplesAsFfmpegCountsThem) {
  // Milliseconds times 44.1, cut off and not rounded: 0.0226 gives 0.997 and so 0, while 0.0227
  // gives 1.001 and so 1.
  const std::vector<std::pair<std::string, std::int64_t>> cases = {
      {"0", 0}, {"1", 44}, {"500", 22050}, {"1250", 55125}, {"0.0226", 0}, {"0.0227", 1}, {"333.7", 14716},
  };
  for (const auto& [text, samples] : cases) EXPECT_EQ(NativeMix::DelayToSamples(text), samples) << text;
  // 1S is how ffmpeg's adelay takes a count of samples, and 1e99 would not fit a 64-bit integer.
  for (const char* refused : {"-1", "1S", "abc", "", "1e99"})
    EXPECT_FALSE(NativeMix::DelayToSamples(refused)) << refused;
}

TEST(NativeMixTest, ACancelledOrRefusedRenderLeavesNoOutput) {
  test::TempFolder folder("native_mix");
  ASSERT_TRUE(test::WritePadWav(folder.At("a.wav"), test::Tone(0.2, 44100, 1, 100)));
  // Rate and channel count fit; the 24-bit samples alone make it unsuitable.
  ASSERT_TRUE(test::WriteSound(folder.At("loud.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100, 1,
                               test::Tone(0.2, 44100, 1, 100)));
  auto mix = NativeMix::Parse(Args(ffmpeg_command::MixCommand({{folder.At("a.wav"), "1", "0"}}, folder.At("o.wav"))));
  auto deep = NativeMix::Parse(Args(ffmpeg_command::MixCommand(
      {{folder.At("a.wav"), "1", "0"}, {folder.At("loud.wav"), "1", "0"}}, folder.At("o.wav"))));
  ASSERT_TRUE(mix && deep);
  // Set before Render starts, so the cancelled case needs no second thread.
  std::atomic<bool> cancelled{true};
  EXPECT_EQ(mix->Render(cancelled), NativeMix::Outcome::Cancelled);
  cancelled = false;
  EXPECT_EQ(deep->Render(cancelled), NativeMix::Outcome::NotPlainWav);
  // Just the two sources; this has to be counted before the next render adds o.wav.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 2);
  EXPECT_EQ(mix->Render(cancelled), NativeMix::Outcome::Written);
  // 0.2 s at 44100 Hz, with no delay added.
  EXPECT_EQ(test::ReadSound(folder.At("o.wav")).samples.size(), 8820u);
}

}  // namespace
}  // namespace dp
