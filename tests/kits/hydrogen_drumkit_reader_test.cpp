/*
 * Hands drum kit documents built as strings to the reader and checks the pads, layers and notes
 * that come back. Each test first creates the sample files its document names in the fixture's
 * temporary folder and then reads, so the sample paths it expects lie in that folder. The cases
 * cover both ways of writing an instrument, the numbering of choke groups, and the caps on counts
 * and nesting.
 */
#include "kits/hydrogen_drumkit_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace dp {
namespace {

class DrumkitReader : public ::testing::Test {
 protected:
  // The samples only have to be there for the reader.
  void Touch(const std::vector<std::string>& names) {
    for (const std::string& name : names) std::ofstream(folder.At(name)) << "x";
  }
  Result<ForeignKit> Read(const std::string& xml) {
    // The last argument is the name error messages use for the document; the nesting check looks
    // for it.
    return HydrogenDrumkitReader::FromXml(xml, folder.Path().string(), "drumkit.xml");
  }
  std::string At(const std::string& name) const { return folder.At(name); }

  test::TempFolder folder{"drumkit_reader"};
};

std::string Instrument(const std::string& body) { return "<instrument>" + body + "</instrument>"; }
std::string Kit(const std::string& instruments) {
  return "<drumkit_info><name>K</name><instrumentList>" + instruments + "</instrumentList></drumkit_info>";
}

// The newer form: a namespace, components, a single pan value, a pitch offset.
TEST_F(DrumkitReader, ReadsTheNewerFormWithComponents) {
  Touch({"soft.wav", "hard.wav", "other.wav"});
  auto kit = Read(R"(<?xml version="1.0" encoding="UTF-8"?>
<drumkit_info xmlns="http://www.hydrogen-music.org/drumkit">
 <name>Rock &amp; Roll</name><author>Glen</author>
 <componentList><drumkitComponent><id>0</id><name>Main</name><volume>1</volume></drumkitComponent></componentList>
 <instrumentList>
  <instrument>
   <id>0</id><name>Snare</name><volume>0.8</volume><pan>-0.4</pan><pitchOffset>2</pitchOffset><gain>0.5</gain>
   <muteGroup>-1</muteGroup>
   <instrumentComponent><component_id>0</component_id><gain>0.5</gain>
    <layer><filename>soft.wav</filename><min>0</min><max>0.4</max><gain>0.9</gain><pitch>0</pitch></layer>
    <layer><filename>hard.wav</filename><min>0.4</min><max>1</max><gain>1.2</gain><pitch>1</pitch></layer>
   </instrumentComponent>
   <instrumentComponent><component_id>1</component_id><gain>1</gain>
    <layer><filename>other.wav</filename><min>0</min><max>1</max><gain>1</gain><pitch>0</pitch></layer>
   </instrumentComponent>
  </instrument>
 </instrumentList>
</drumkit_info>)");
  ASSERT_TRUE(kit) << kit.error().message;
  EXPECT_EQ(kit->name, "Rock & Roll");
  EXPECT_EQ(kit->author, "Glen");
  ASSERT_EQ(kit->pads.size(), 1u);
  const ForeignPad& pad = kit->pads[0];
  EXPECT_EQ(pad.label, "Snare");
  // Three levels multiply into one: instrument volume 0.8, instrument gain 0.5 and the first
  // component's gain 0.5 give 0.2. The layer gains stay on the layers.
  EXPECT_DOUBLE_EQ(pad.volume, 0.8 * 0.5 * 0.5);
  EXPECT_EQ(pad.pan, -40);
  // The offset 2 plus the hard layer's 1; with the soft layer's 0 it would be 2.
  EXPECT_DOUBLE_EQ(pad.pitch, 3.0);
  EXPECT_EQ(pad.choke, 0);
  // Both belong to the first component. The second one's other.wav is dropped, which the note
  // checked last reports.
  ASSERT_EQ(pad.layers.size(), 2u);
  EXPECT_EQ(pad.layers[0].samplePath, At("soft.wav"));
  EXPECT_DOUBLE_EQ(pad.layers[0].max, 0.4);
  EXPECT_DOUBLE_EQ(pad.layers[0].gain, 0.9);
  EXPECT_EQ(pad.layers[1].samplePath, At("hard.wav"));
  EXPECT_DOUBLE_EQ(pad.layers[1].min, 0.4);
  EXPECT_EQ(kit->notes, std::vector<std::string>{"instrument Snare: only its first component is played"});
}

TEST_F(DrumkitReader, PanOfTheOlderFormIsTheBalanceOfItsTwoLevels) {
  Touch({"s.wav"});
  struct Case {
    const char* levels;
    std::int32_t pan;
  };
  // The expected values fit right minus left, times 100: 0.5 - 1 gives -50, and two levels of 0.3
  // give 0. A single pan is scaled by 100 too, but -7 stops at -100, and a word that is no number
  // counts as the centre.
  for (const Case& c : {Case{"<pan_L>1</pan_L><pan_R>1</pan_R>", 0}, Case{"<pan_L>1</pan_L><pan_R>0</pan_R>", -100},
                        Case{"<pan_L>0</pan_L><pan_R>1</pan_R>", 100}, Case{"<pan_L>1</pan_L><pan_R>0.5</pan_R>", -50},
                        Case{"<pan_L>0.5</pan_L><pan_R>1</pan_R>", 50}, Case{"<pan_L>0.3</pan_L><pan_R>0.3</pan_R>", 0},
                        Case{"<pan>0.25</pan>", 25}, Case{"<pan>-7</pan>", -100}, Case{"<pan>left</pan>", 0}}) {
    SCOPED_TRACE(c.levels);
    // The file name sits directly in the instrument here, with no layer around it.
    auto kit = Read(Kit(Instrument(std::string("<name>S</name>") + c.levels + "<filename>s.wav</filename>")));
    ASSERT_TRUE(kit) << kit.error().message;
    EXPECT_EQ(kit->pads.at(0).pan, c.pan);
  }
}

// The kit's mute groups are numbered in order of first use; past the
// eighth they are dropped, each with a note.
TEST_F(DrumkitReader, MuteGroupsBecomeChokeGroupsOneToEight) {
  Touch({"s.wav"});
  // Traced in order: 7 becomes 1, 3 becomes 2, 7 is 1 again, -1 means no group and gives 0, 20 to
  // 25 become 3 to 8, 26 finds no number free and gives 0, and the last 3 is still 2.
  const std::vector<int> groups = {7, 3, 7, -1, 20, 21, 22, 23, 24, 25, 26, 3};
  std::string instruments;
  for (std::size_t i = 0; i < groups.size(); ++i)
    instruments += Instrument("<name>I" + std::to_string(i) + "</name><muteGroup>" + std::to_string(groups[i]) +
                              "</muteGroup><layer><filename>s.wav</filename></layer>");
  auto kit = Read(Kit(instruments));
  ASSERT_TRUE(kit) << kit.error().message;
  std::vector<std::int32_t> chokes;
  for (const ForeignPad& pad : kit->pads) chokes.push_back(pad.choke);
  EXPECT_EQ(chokes, (std::vector<std::int32_t>{1, 2, 1, 0, 3, 4, 5, 6, 7, 8, 0, 2}));
  EXPECT_EQ(kit->notes, std::vector<std::string>{"mute group 26 of instrument I10 left out: at most 8 groups"});
}

// A hostile document costs what its caps allow, never more.
TEST_F(DrumkitReader, HugeCountsAreCapped) {
  Touch({"s.wav"});
  std::string layers;
  for (std::size_t i = 0; i < HydrogenDrumkitReader::kMaxLayers + 5; ++i)
    layers += "<layer><filename>s.wav</filename></layer>";
  std::string instruments = Instrument("<name>Many</name>" + layers);
  // Starting at 1 accounts for the instrument above, so the document holds two instruments more
  // than the cap.
  for (std::size_t i = 1; i < HydrogenDrumkitReader::kMaxInstruments + 2; ++i)
    instruments += Instrument("<name>T</name><filename>s.wav</filename>");
  auto kit = Read(Kit(instruments));
  ASSERT_TRUE(kit) << kit.error().message;
  EXPECT_EQ(kit->pads.size(), HydrogenDrumkitReader::kMaxInstruments);
  EXPECT_EQ(kit->pads[0].layers.size(), HydrogenDrumkitReader::kMaxLayers);
  // Six fits one note for each of the five surplus layers and a single one for both surplus
  // instruments.
  EXPECT_EQ(kit->notes.size(), 6u);
  EXPECT_EQ(kit->notes.back(), "2 instruments past 1024 not read");

  // Nesting past the parser's limit is refused, not followed down.
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  auto refused = Read("<drumkit_info>" + deep);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message.find("drumkit.xml is not well-formed XML"), std::string::npos)
      << refused.error().message;
}

}  // namespace
}  // namespace dp
