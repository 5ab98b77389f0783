/*
 * Checks how SFZ instrument texts become pads: how regions are gathered by key, how layers, chokes
 * and shaping carry over, and what is refused. Two kinds of trouble are kept apart. A region that
 * can't be used is left out with a note while the rest is read; a malformed text, a passed limit
 * or a text without a playable region gives an error and no kit. Tests that use FromText pass the
 * text, a name for the messages, the folder of the samples and, last, a root that may widen where
 * samples can lie.
 */
#include "kits/sfz_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "services/log/log.h"
#include "support/sfz_fixture.h"
#include "support/temp_folder.h"

namespace dp {
namespace {
namespace fs = std::filesystem;

// Builds the expected path in the reader's form: absolute and without "." or ".." parts.
// lexically_normal works on the text alone and follows no links.
std::string Sample(const fs::path& folder, const char* file) {
  return (fs::absolute(folder) / "samples" / file).lexically_normal().string();
}

TEST(SfzReader, MapsLayersTurnsChokesAndShapingOntoPadsByKey) {
  test::TempFolder folder("sfz");
  const std::string path = test::WriteSfzFixture(folder.Path());
  LogCapture log;
  auto kit = SfzReader::Read(path);
  ASSERT_TRUE(kit) << kit.error().message;

  EXPECT_EQ(kit->name, "Sines");
  // One pad for each key, in rising order, so pads 0 to 3 are keys 36, 38, 42 and 46.
  ASSERT_EQ(kit->pads.size(), 4u) << "keys 36, 38, 42, 46";
  // -6 dB as a factor: 10 to the power -0.3, about 0.501.
  const double gain = std::pow(10.0, -6.0 / 20.0);

  const ForeignPad& kick = kit->pads[0];
  ASSERT_EQ(kick.layers.size(), 2u);
  EXPECT_EQ(kick.layers[0].samplePath, Sample(folder.Path(), "kick_soft.wav"));
  EXPECT_EQ(kick.layers[1].samplePath, Sample(folder.Path(), "kick_hard.wav"));
  // Velocity 63 strikes the soft layer, 64 the hard one, and no strength falls between.
  EXPECT_DOUBLE_EQ(kick.layers[0].min, 0.0);
  // 63/127 is about 0.496 and 64/127 about 0.504. The border must lie strictly between them, and
  // the next layer has to begin exactly there, so that no strength is left without a sound.
  EXPECT_GT(kick.layers[0].max, 63 / 127.0);
  EXPECT_LT(kick.layers[0].max, 64 / 127.0);
  EXPECT_DOUBLE_EQ(kick.layers[1].min, kick.layers[0].max);
  EXPECT_DOUBLE_EQ(kick.layers[1].max, 1.0);
  EXPECT_NEAR(kick.layers[0].gain, gain, 1e-9) << "the <global> volume reaches every region";
  EXPECT_EQ(kick.choke, 0);
  // The label comes from a sample's file name without its extension, here that of the harder
  // layer.
  EXPECT_EQ(kick.label, "kick_hard");

  // The turns in their sequence, whatever order the file writes them in.
  const ForeignPad& snare = kit->pads[1];
  ASSERT_EQ(snare.layers.size(), 3u);
  EXPECT_EQ(snare.layers[0].samplePath, Sample(folder.Path(), "snare rr1.wav"));
  EXPECT_EQ(snare.layers[1].samplePath, Sample(folder.Path(), "snare rr2.wav"));
  EXPECT_EQ(snare.layers[2].samplePath, Sample(folder.Path(), "snare rr3.wav"));
  for (const ForeignLayer& layer : snare.layers) {
    EXPECT_EQ(layer.min, snare.layers[0].min);
    EXPECT_EQ(layer.max, snare.layers[0].max) << "one range, so the player alternates them";
  }

  const ForeignPad& closed = kit->pads[2];
  const ForeignPad& open = kit->pads[3];
  EXPECT_EQ(closed.choke, 1);
  EXPECT_EQ(open.choke, 1) << "off_by joins the two groups";
  EXPECT_EQ(open.pan, -30);
  EXPECT_DOUBLE_EQ(open.pitch, -1.5);
  ASSERT_EQ(open.layers.size(), 1u);
  EXPECT_EQ(open.layers[0].startMs, 100) << "4800 frames at 48 kHz";
  // The end counts the last frame as played: frames 0 to 91199 are 91200 frames, and at 48 frames
  // a millisecond that is 1900 ms.
  EXPECT_EQ(open.layers[0].endMs, 1900) << "through frame 91199 at 48 kHz";
  // front() is evaluated only when the check fails, so it isn't called on an empty list.
  EXPECT_TRUE(kit->notes.empty()) << kit->notes.front();

  int ignoredLines = 0;
  // Contains adds 0 or 1. All that the reader ignores in the file must share one log line, not
  // take one line each.
  for (const LogLine& line : log.Lines()) ignoredLines += line.Contains("left out");
  EXPECT_EQ(ignoredLines, 1);
  EXPECT_TRUE(log.Has("SFZ Sines.sfz: left out <curve>, amp_veltrack, pitch_keycenter"));
}

TEST(SfzReader, ChokeSetsAreNumberedInKeyOrderAndStopAtEight) {
  test::TempFolder folder("sfz");
  std::string text;
  // Nine pairs of pads, each pair cutting each other; written from the top key down.
  for (int pair = 8; pair >= 0; --pair) {
    // Pair 0 has keys 40 and 41 with groups 10 and 11, pair 8 has keys 56 and 57 with groups 26
    // and 27. Only the lower key of a pair names the other's group, which is enough to join both.
    const int group = 10 + pair * 2;
    text += "<region> key=" + std::to_string(40 + pair * 2) + " sample=a.wav group=" + std::to_string(group) +
            " off_by=" + std::to_string(group + 1) + "\n";
    text += "<region> key=" + std::to_string(41 + pair * 2) + " sample=a.wav group=" + std::to_string(group + 1) + "\n";
  }
  test::WriteSine(folder.At("a.wav"), 440, 0.05, 44100);
  auto kit = SfzReader::FromText(text, "pairs.sfz", folder.Path().string(), {});
  ASSERT_TRUE(kit) << kit.error().message;
  ASSERT_EQ(kit->pads.size(), 18u);
  // Pair 0 is written last but has the lowest keys, so it gets choke set 1. Numbering by order in
  // the text would give that set to pair 8.
  for (int pair = 0; pair < 8; ++pair) {
    EXPECT_EQ(kit->pads[pair * 2].choke, pair + 1);
    EXPECT_EQ(kit->pads[pair * 2 + 1].choke, pair + 1);
  }
  // The ninth pair finds no set left. Its pads stay in the kit with 0, which means no choke.
  EXPECT_EQ(kit->pads[16].choke, 0);
  EXPECT_EQ(kit->pads[17].choke, 0);
  // One note covers the set that was dropped, not one for each of its pads.
  ASSERT_EQ(kit->notes.size(), 1u);
  EXPECT_NE(kit->notes[0].find("more than 8"), std::string::npos) << kit->notes[0];
}

TEST(SfzReader, SamplesOutsideTheFolderOrMissingAreLeftOutWithANote) {
  test::TempFolder outer("sfz");
  const fs::path folder = outer.Path() / "kit";
  fs::create_directories(folder / "inner");
  // The file exists one level above the kit folder, so the refusals that point at it are due to
  // where it lies and not to its absence.
  test::WriteSine((outer.Path() / "secret.wav").string(), 440, 0.05, 44100);
  test::WriteSine((folder / "good.wav").string(), 440, 0.05, 44100);
  // The link's own path is inside the folder and its target is not, so the text of the path can't
  // give it away; the link has to be followed.
  fs::create_symlink(outer.Path() / "secret.wav", folder / "link.wav");
  const std::string text =
      "<region> key=36 sample=good.wav\n"
      "<region> key=37 sample=../secret.wav\n"
      "<region> key=38 sample=inner/../../secret.wav\n"
      "<region> key=39 sample=" +
      (outer.Path() / "secret.wav").string() +
      "\n"
      "<region> key=40 sample=link.wav\n"
      "<region> key=41 sample=gone.wav\n"
      "<region> key=42 sample=*sine\n"
      "<region> key=43\n";
  auto kit = SfzReader::FromText(text, "hostile.sfz", folder.string(), {});
  ASSERT_TRUE(kit) << kit.error().message;
  ASSERT_EQ(kit->pads.size(), 1u);
  EXPECT_EQ(kit->pads[0].layers[0].samplePath, (folder / "good.wav").string());
  const std::vector<std::string> expected = {
      "hostile.sfz line 2: sample ../secret.wav lies outside the instrument's folder; left out",
      "hostile.sfz line 3: sample inner/../../secret.wav lies outside the instrument's folder; left out",
      "hostile.sfz line 4: sample " + (outer.Path() / "secret.wav").string() + " is an absolute path; left out",
      "hostile.sfz line 5: sample link.wav leads outside the instrument's folder; left out",
      "hostile.sfz line 6: sample gone.wav is missing",
      "hostile.sfz line 7: the generated sound *sine is no sample; left out",
      "hostile.sfz line 8: the region has no sample; left out"};
  EXPECT_EQ(kit->notes, expected);

  // An archive's root lets an instrument in one of its folders reach a sibling folder.
  auto rooted =
      SfzReader::FromText("<region> key=36 sample=../secret.wav\n", "up.sfz", folder.string(), outer.Path().string());
  ASSERT_TRUE(rooted) << rooted.error().message;
  EXPECT_EQ(rooted->pads.size(), 1u);
}

TEST(SfzReader, RefusesWhatIsNoInstrumentNamingTheLine) {
  test::TempFolder folder("sfz");
  test::WriteSine(folder.At("a.wav"), 440, 0.05, 44100);
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"<region> sample=a.wav\n<region sample=a.wav\n", "bad.sfz: line 2: a header \"<\" is never closed"},
      {"<region> sample=a.wav\n/* open\n\n", "bad.sfz: line 2: a comment \"/*\" is never closed"},
      {std::string("<region>\nsample=a.wav\0\n", 22), "bad.sfz: line 2: a byte 0, this is no text"},
      {"<region> sample=a.wav\nkick drum here\n", "bad.sfz: line 2: \"kick\" is no opcode=value"},
      {"", "bad.sfz: no region with a sample that can be played"},
      {"<group> key=36 sample=a.wav\n", "bad.sfz: no region with a sample that can be played"},
      {"<region> key=36 sample=b.wav\n",
       "bad.sfz: no region with a sample that can be played (bad.sfz line 1: sample b.wav is missing)"},
      {"#define $K $J$J\n#define $J $I$I\n#define $I $H$H\n#define $H $G$G\n#define $G $F$F\n#define $F "
       "$E$E\n#define $E $D$D\n#define $D $C$C\n#define $C $B$B\n#define $B $A$A\n#define $A xxxxxxxxxxx\n"
       "<region> sample=$K.wav\n",
       "bad.sfz: line 12: the value of sample grows past 4096 characters with its #defines"},
      {"<region> key=x9 sample=a.wav\n",
       "bad.sfz: no region with a sample that can be played (bad.sfz line 1: "
       "key \"x9\" is no key; the region is left out)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto kit = SfzReader::FromText(c.text, "bad.sfz", folder.Path().string(), {});
    ASSERT_FALSE(kit);
    // The whole message is compared. When regions were left out and none remains, the note that
    // explains it follows in brackets.
    EXPECT_EQ(kit.error().message, c.message);
  }
  std::string defines;
  for (int i = 0; i <= 256; ++i) defines += "#define $D" + std::to_string(i) + " 1\n";
  auto defined = SfzReader::FromText(defines, "defines.sfz", folder.Path().string(), {});
  ASSERT_FALSE(defined);
  EXPECT_EQ(defined.error().message, "defines.sfz: line 257: more than 256 #defines");
  // Too many regions is refused before anything is mapped.
  std::string many;
  // One region more than the limit, each with a sample that exists, so the number alone is the
  // reason for the refusal.
  for (std::size_t i = 0; i <= SfzReader::kMaxRegions; ++i) many += "<region> sample=a.wav\n";
  auto kit = SfzReader::FromText(many, "many.sfz", folder.Path().string(), {});
  ASSERT_FALSE(kit);
  EXPECT_NE(kit.error().message.find("more than 8192 regions"), std::string::npos) << kit.error().message;
}

TEST(SfzReader, KeysReadAsNumbersOrNoteNames) {
  // A note name gives (octave + 1) * 12 plus its place in the octave: c4 is 5 * 12 = 60, c-1 is 0
  // and g9 is 120 + 7 = 127. a9 would be 129, past the last key, and is refused with -1 like a
  // name without an octave or a number with a fraction.
  const std::pair<const char*, int> cases[] = {{"36", 36},  {"c4", 60},  {"C#4", 61},  {"db4", 61},
                                               {"c-1", 0},  {"g9", 127}, {"a9", -1},   {"h2", -1},
                                               {"128", -1}, {"", -1},    {"36.5", -1}, {"c", -1}};
  for (const auto& [text, key] : cases) EXPECT_EQ(SfzReader::ParseKey(text), key) << text;
}

TEST(SfzReader, FindsTheInstrumentOfAnUnpackedArchive) {
  test::TempFolder folder("sfz");
  // A folder without an instrument gives an error, not an empty path.
  EXPECT_FALSE(SfzReader::FindInstrument(folder.Path().string()));
  // The instrument lies one folder down and has its extension in capitals; the search must cope
  // with both.
  const std::string path = test::WriteSfzFixture(folder.Path() / "Sines Kit", "B.SFZ");
  std::ofstream(folder.Path() / "Sines Kit" / "a.sfz") << "<region> sample=samples/kick_soft.wav\n";
  auto found = SfzReader::FindInstrument(folder.Path().string());
  ASSERT_TRUE(found) << found.error().message;
  // In byte order "B" (66) comes before "a" (97), so B.SFZ is taken although a.sfz would be first
  // in a dictionary.
  EXPECT_EQ(fs::path(*found).filename(), "B.SFZ") << "sorted by name, capitals first";
}

}  // namespace
}  // namespace dp
