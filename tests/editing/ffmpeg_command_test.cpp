/*
 * Pins the exact command texts made for the converter: number format, mono conversion, tempo with
 * echo, and mixing. The functions only return strings, so whole texts are compared, spaces and
 * quotes included, and no command is run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editing/ffmpeg_command.h"

namespace dp {
namespace {

using namespace ffmpeg_command;

// At most seven significant digits are kept and trailing zeros dropped, so 1234.5678 gives
// 1234.568. Very small and very large values switch to an exponent of two digits: 12345678 gives
// 1.234568E+07.
TEST(FfmpegCommandTest, NumbersAreShortDecimalTextsOfFloats) {
  const std::vector<std::pair<float, std::string>> cases = {
      {1.0f, "1"},
      {1.5f, "1.5"},
      {0.0f, "0"},
      {0.4f, "0.4"},
      {0.1f, "0.1"},
      {500.0f, "500"},
      {1250.0f, "1250"},
      {-0.25f, "-0.25"},
      {1234.5678f, "1234.568"},
      {0.5f * 0.8f, "0.4"},
      {123456.7f, "123456.7"},
      {0.0000123f, "1.23E-05"},
      {12345678.0f, "1.234568E+07"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(FormatNumber(value), text) << value;
}

// The input path has spaces, and without the quotes it would fall apart into several arguments.
TEST(FfmpegCommandTest, MonoConversionQuotesBothPaths) {
  EXPECT_EQ(MonoCommand("/data/My Kit/in put.mp3", "/data/UserKit_1/pads_1_a0.wav"),
            "-hide_banner -y -i \"/data/My Kit/in put.mp3\" -acodec pcm_s16le -ac 1 -ar 44100 "
            "\"/data/UserKit_1/pads_1_a0.wav\"");
}

TEST(FfmpegCommandTest, TempoWithEachEchoPresetAndNone) {
  const std::string head = "-hide_banner -y -i \"in.ogg\" -acodec pcm_s16le -ac 1 -af \"atempo = 1.5\" ";
  const std::string tail = "-ar 44100 \"out.wav\"";
  // Presets 1 to 5 each add their own echo filter, with one decay for each delay. 0 and numbers
  // outside that range, such as 6 and -1, add nothing, not even an extra space.
  const std::vector<std::pair<int, std::string>> cases = {
      {0, ""},
      {1, "-af \"aecho=in_gain=1:out_gain=1:delays=200:decays=0.2\" "},
      {2, "-af \"aecho=in_gain=1:out_gain=1:delays=500|200:decays=0.2|1.0\" "},
      {3, "-af \"aecho=in_gain=1:out_gain=1:delays=400:decays=0.3\" "},
      {4, "-af \"aecho=in_gain=1:out_gain=1:delays=600|1000|400:decays=0.4|0.2|1.0\" "},
      {5, "-af \"aecho=in_gain=1:out_gain=1:delays=600:decays=0.4\" "},
      {6, ""},
      {-1, ""},
  };
  for (const auto& [echo, argument] : cases) {
    EXPECT_EQ(EffectCommand("in.ogg", "out.wav", 1.5f, echo), head + argument + tail) << echo;
  }
  // A tempo of 1 still gets its filter.
  EXPECT_EQ(EffectCommand("in.ogg", "out.wav", 1.0f, 0),
            "-hide_banner -y -i \"in.ogg\" -acodec pcm_s16le -ac 1 -af \"atempo = 1\" -ar 44100 \"out.wav\"");
}

// Input i goes through volume to the label ai, then through adelay to bi, and amix joins the b
// labels with the number of inputs. The delay is in milliseconds and written once for each of two
// channels, so 1250 becomes 1250|1250.
TEST(FfmpegCommandTest, MixOfOneAndOfTwoInputs) {
  EXPECT_EQ(MixCommand({{"/k/pads_1_a0.wav", "0.4", "0"}}, "/out/My Record.wav"),
            "-hide_banner -y -i \"/k/pads_1_a0.wav\" -filter_complex "
            "\"[0]volume=0.4[a0];[a0]adelay=0|0[b0];[b0]amix=1:normalize=0\" "
            "-acodec pcm_s16le -ac 1 -ar 44100 \"/out/My Record.wav\"");
  EXPECT_EQ(MixCommand({{"a.wav", "1", "0"}, {"b c.wav", "0.5", "1250"}}, "o.wav"),
            "-hide_banner -y -i \"a.wav\" -i \"b c.wav\" -filter_complex "
            "\"[0]volume=1[a0];[a0]adelay=0|0[b0];[1]volume=0.5[a1];[a1]adelay=1250|1250[b1];"
            "[b0][b1]amix=2:normalize=0\" -acodec pcm_s16le -ac 1 -ar 44100 \"o.wav\"");
}

}  // namespace
}  // namespace dp
