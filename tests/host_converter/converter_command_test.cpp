/*
 * Pins down how an ffmpeg command held in one string becomes the argument list to run. Split cuts
 * the string into arguments, or yields nothing when it is malformed. JoinAudioFilters and
 * LocalFilesOnly then each take such a list and return a rewritten one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editing/ffmpeg_command.h"
#include "host/converter/converter_command.h"

namespace dp {
namespace {

using Args = std::vector<std::string>;

TEST(ConverterCommandTest, SplitsAtBlanksOutsideQuotesAndDropsTheQuotes) {
  // An empty pair of quotes still gives an argument, while a run of blanks gives none. Quotes in
  // mid-word glue their contents to what stands around them.
  const std::vector<std::pair<std::string, Args>> cases = {
      {"-y -i \"a b.wav\" out.wav", {"-y", "-i", "a b.wav", "out.wav"}}, {"  -y   x  ", {"-y", "x"}},
      {"-af \"atempo = 1.5\" \"\"", {"-af", "atempo = 1.5", ""}},        {"pre\"fix and\"post", {"prefix andpost"}},
      {"-i \"/My Kit/[0]|x;y.wav\"", {"-i", "/My Kit/[0]|x;y.wav"}},     {"", {}},
  };
  for (const auto& [line, args] : cases) {
    auto split = converter_command::Split(line);
    ASSERT_TRUE(split) << line;
    EXPECT_EQ(*split, args) << line;
  }
  // An unclosed quote fails the whole line instead of returning the arguments found so far.
  EXPECT_FALSE(converter_command::Split("-i \"open.wav out.wav"));
}

TEST(ConverterCommandTest, SeveralAudioFilterOptionsBecomeOneChainInTheirOrder) {
  auto args = converter_command::Split(ffmpeg_command::EffectCommand("in.ogg", "out.wav", 1.5f, 2));
  ASSERT_TRUE(args);
  // Of two -af options ffmpeg would heed only the last and lose the tempo, so a comma chains both
  // filters.
  EXPECT_EQ(converter_command::JoinAudioFilters(*args),
            (Args{"-hide_banner", "-y", "-i", "in.ogg", "-acodec", "pcm_s16le", "-ac", "1", "-af",
                  "atempo = 1.5,aecho=in_gain=1:out_gain=1:delays=500|200:decays=0.2|1.0", "-ar", "44100", "out.wav"}));
  // One filter, or none, is left as it is.
  auto single = converter_command::Split(ffmpeg_command::EffectCommand("in.ogg", "out.wav", 1.5f, 0));
  EXPECT_EQ(converter_command::JoinAudioFilters(*single), *single);
  auto mono = converter_command::Split(ffmpeg_command::MonoCommand("in.ogg", "out.wav"));
  EXPECT_EQ(converter_command::JoinAudioFilters(*mono), *mono);
}

TEST(ConverterCommandTest, InputsAndOutputAreLocalFilesOnly) {
  const Args args = {"-hide_banner",  "-y", "-i", "http://example.org/a.mp3", "-i", "-x.wav", "-ac", "1",
                     "concat:a|b.wav"};
  // The whitelist is an input option, so it is repeated before each -i.
  EXPECT_EQ(converter_command::LocalFilesOnly(args),
            (Args{"-hide_banner", "-y", "-protocol_whitelist", "file", "-i", "file:http://example.org/a.mp3",
                  "-protocol_whitelist", "file", "-i", "file:-x.wav", "-ac", "1", "file:concat:a|b.wav"}));
  // The second argument replaces the output, which is the last argument, and gets the same prefix.
  EXPECT_EQ(converter_command::LocalFilesOnly(args, "/tmp/.part.wav").back(), "file:/tmp/.part.wav");
}

}  // namespace
}  // namespace dp
