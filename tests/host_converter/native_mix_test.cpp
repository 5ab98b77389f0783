#include "host/converter/native_mix.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editing/ffmpeg_command.h"
#include "host/converter/converter_command.h"
#include "host_converter/sound_files.h"
#include "services/files/files.h"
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

// The live mix puts a strike at the nearest sample of its time; a delay read
// as a 32-bit float or truncated would put some strikes of a long take on
// the sample before.
TEST(NativeMixTest, DelaysBecomeTheSampleTheLiveMixPutsTheStrikeAt) {
  const std::vector<std::pair<std::string, std::int64_t>> cases = {
      {"0", 0},
      {"1", 44},
      {"500", 22050},
      {"1250", 55125},
      {"0.0113", 0},
      {"0.0114", 1},
      {"333.7", 14716},
      {"12.5", 551},
      {"0.0226", 1},            // 0.997 samples: truncated it was 0
      {"59997.7279", 2645900},  // 2645899.8: read as a 32-bit float and truncated it was 2645899
  };
  for (const auto& [text, samples] : cases) EXPECT_EQ(NativeMix::DelayToSamples(text), samples) << text;
  for (const char* refused : {"-1", "1S", "abc", "", "1e99"})
    EXPECT_FALSE(NativeMix::DelayToSamples(refused)) << refused;
}

TEST(NativeMixTest, ACancelledOrRefusedRenderLeavesNoOutput) {
  test::TempFolder folder("native_mix");
  ASSERT_TRUE(test::WritePadWav(folder.At("a.wav"), test::Tone(0.2, 44100, 1, 100)));
  ASSERT_TRUE(Files::WriteText(folder.At("notes.wav"), "not a sound"));
  auto mix = NativeMix::Parse(Args(ffmpeg_command::MixCommand({{folder.At("a.wav"), "1", "0"}}, folder.At("o.wav"))));
  auto odd = NativeMix::Parse(Args(ffmpeg_command::MixCommand(
      {{folder.At("a.wav"), "1", "0"}, {folder.At("notes.wav"), "1", "0"}}, folder.At("o.wav"))));
  ASSERT_TRUE(mix && odd);
  std::atomic<bool> cancelled{true};
  EXPECT_EQ(mix->Render(cancelled), NativeMix::Outcome::Cancelled);
  cancelled = false;
  EXPECT_EQ(odd->Render(cancelled), NativeMix::Outcome::NotDecodable);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 2);
  EXPECT_EQ(mix->Render(cancelled), NativeMix::Outcome::Written);
  EXPECT_EQ(test::ReadSound(folder.At("o.wav")).samples.size(), 8820u);
}

// Every sound the program decodes is mixed here: a stereo sound mixed down to
// (left + right) / 2, a 48 kHz sound converted once, each click at its own
// sample.
TEST(NativeMixTest, StereoAndOtherRatesAreMixedAtTheirSamples) {
  test::TempFolder folder("native_mix");
  std::vector<float> stereo(2 * 4410, 0.0f);
  stereo[0] = 0.6f;
  stereo[1] = 0.2f;
  std::vector<float> other(4800, 0.0f);
  other[0] = 0.5f;
  ASSERT_TRUE(test::WriteSound(folder.At("wide.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, stereo));
  ASSERT_TRUE(test::WriteSound(folder.At("fast.ogg"), SF_FORMAT_OGG | SF_FORMAT_VORBIS, 48000, 1, other));
  ASSERT_TRUE(test::WriteSound(folder.At("fast.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 1, other));
  auto mix = NativeMix::Parse(Args(ffmpeg_command::MixCommand(
      {{folder.At("wide.wav"), "1", "10"}, {folder.At("fast.wav"), "1", "50.01"}, {folder.At("fast.ogg"), "1", "90"}},
      folder.At("o.wav"))));
  ASSERT_TRUE(mix);
  std::atomic<bool> cancelled{false};
  ASSERT_EQ(mix->Render(cancelled), NativeMix::Outcome::Written);
  const auto out = test::ReadSound(folder.At("o.wav"));
  ASSERT_EQ(out.channels, 1);
  // The Vorbis sound ends last: 90 ms + 0.1 s.
  EXPECT_NEAR(out.Seconds(), 0.19, 0.002);
  const auto peakNear = [&](std::size_t at) {
    std::size_t best = at - 20;
    for (std::size_t i = at - 20; i < at + 20; ++i)
      if (std::abs(out.samples[i]) > std::abs(out.samples[best])) best = i;
    return best;
  };
  EXPECT_EQ(peakNear(441), 441u);
  EXPECT_NEAR(out.samples[441], 0.4 * 32768, 2);
  EXPECT_EQ(peakNear(2205), 2205u);  // 50.01 ms is 2205.44 samples
  EXPECT_NEAR(out.samples[2205], 0.5 * 32768 * 44100 / 48000, 0.05 * 32768);
  EXPECT_EQ(peakNear(3969), 3969u);
}

}  // namespace
}  // namespace dp
