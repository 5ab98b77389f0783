/*
 * Pins down how a kit document is looked up, written and read. The lookup cases build small kits
 * from shared helpers and ask JsonDataExt::GetPad for entries, either by position and group or by
 * one combined id. The document cases go through JsonData::Parse and ToJson, where a value of the
 * wrong type reads as absent, while broken, non-object or oversized text gives an error result.
 * Pad and skin names are checked against their numeric values at the end.
 */
#include "board/json_data.h"
#include "services/json/json.h"

#include <gtest/gtest.h>

#include "board/json_data_ext.h"
#include "board/skin_pad.h"

namespace dp {
namespace {

// Only the text varies, so a case can tell from the text alone which entry a lookup returned.
JsonItemPad Entry(const std::string& text) { return JsonItemPad{"", 1, 80, false, text}; }

JsonData Group2Only() {
  JsonData data;
  data.pads_2.emplace();
  data.pads_2->a0 = Entry("g2 a0");
  data.pads_2->b3 = Entry("g2 b3");
  return data;
}

// Position a0 exists in both groups with different texts, b3 only in group 2 and c4 in neither,
// which lets one kit serve most of the cases.
JsonData BothGroups() {
  JsonData data = Group2Only();
  data.pads_1.emplace();
  data.pads_1->a0 = Entry("g1 a0");
  return data;
}

TEST(JsonDataExtTest, LookupsFollowTheGroupAndPositionRules) {
  struct Case {
    const char* label;
    JsonData data;
    const char* idPad;     // nullptr: look up by combined id
    const char* idGroup;   // or the combined id
    const char* expected;  // the entry's text, nullptr for none
  };
  const Case cases[] = {
      {"group 1 asked, only group 2 there", Group2Only(), "a0", "pads_1", nullptr},
      {"any other group text selects group 2", Group2Only(), "a0", "PADS_1", "g2 a0"},
      {"group 2 asked and absent",
       [] {
         // Group 1 does hold an a0 here, so a lookup that fell back to the other group would
         // return "x" instead of nothing.
         JsonData d;
         d.pads_1.emplace();
         d.pads_1->a0 = Entry("x");
         return d;
       }(),
       "a0", "pads_2", nullptr},
      {"upper-case position", BothGroups(), "A0", "pads_1", nullptr},
      {"unknown position", BothGroups(), "z9", "pads_2", nullptr},
      {"absent entry", BothGroups(), "c4", "pads_2", nullptr},
      {"group 1 entry", BothGroups(), "a0", "pads_1", "g1 a0"},
      {"combined id of group 1", BothGroups(), nullptr, "pads_1_a0", "g1 a0"},
      {"no group in the text selects group 2", BothGroups(), nullptr, "b3", "g2 b3"},
      {"combined id of group 2", BothGroups(), nullptr, "pads_2_b3", "g2 b3"},
      {"combined id, unknown position", BothGroups(), nullptr, "pads_1_z9", nullptr},
      {"combined id, group 1 absent", Group2Only(), nullptr, "pads_1_a0", nullptr},
      {"combined id, upper case", BothGroups(), nullptr, "pads_1_A0", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The table is const and GetPad hands out a pointer to a mutable entry, so the lookup runs on
    // a copy that lives as long as the pointer is used.
    JsonData data = c.data;
    JsonItemPad* found = c.idPad ? JsonDataExt::GetPad(data, c.idPad, c.idGroup) : JsonDataExt::GetPad(data, c.idGroup);
    if (c.expected == nullptr) {
      EXPECT_EQ(found, nullptr);
    } else {
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(found->text, c.expected);
    }
  }
}

TEST(JsonDataExtTest, TheLookupReturnsTheLiveEntry) {
  JsonData data = BothGroups();
  JsonItemPad* pad = JsonDataExt::GetPad(data, "pads_2_b3");
  ASSERT_NE(pad, nullptr);
  // Changes made through the pointer must show up both in the record and in the text written from
  // it.
  pad->vol = 55;
  pad->loop = true;
  EXPECT_EQ(data.pads_2->b3->vol, 55);
  auto reread = JsonData::Parse(data.ToJson());
  ASSERT_TRUE(reread);
  EXPECT_TRUE(reread->pads_2->b3->loop);
}

TEST(JsonDataTest, WritesCompactInRecordOrderAndReadsBackEqual) {
  JsonData data;
  data.id = "UserKit_3";
  data.name = "My \"kit\"";
  data.author = "User";
  data.pads_1.emplace();
  // c4 is filled before a0, yet a0 comes first in the expected text: the order is that of the
  // record, not of the assignments.
  data.pads_1->c4 = JsonItemPad{"p", 7, 100, true, "PADS1_15"};
  // A default entry is still written with its five fields, whereas an unset one leaves no key. In
  // the same way the empty but present pads_2 becomes {}.
  data.pads_1->a0 = JsonItemPad{};
  data.pads_2.emplace();

  std::string text = data.ToJson();
  EXPECT_EQ(text, R"({"id":"UserKit_3","name":"My \"kit\"","author":"User","youtube":"","facebook":"",)"
                  R"("pads_1":{"a0":{"id":"","color":0,"vol":0,"loop":false,"text":""},)"
                  R"("c4":{"id":"p","color":7,"vol":100,"loop":true,"text":"PADS1_15"}},"pads_2":{}})");
  auto reread = JsonData::Parse(text);
  ASSERT_TRUE(reread) << reread.error().message;
  EXPECT_EQ(*reread, data);
  EXPECT_EQ(reread->ToJson(), text);
}

TEST(JsonDataTest, ReadsAnyKeyOrderIgnoresUnknownKeysAndTreatsMissingAsAbsent) {
  auto data = JsonData::Parse(
      R"({"pads_2":{"b1":{"text":"t","loop":true,"extra":[1],"vol":90,"color":-1},"a0":"not an entry"},)"
      R"("unknown":{"deep":[{}]},"name":"Rock","id":5,"facebook":null})");
  ASSERT_TRUE(data) << data.error().message;
  EXPECT_EQ(data->name, "Rock");
  EXPECT_EQ(data->id, "");  // not text: no value
  EXPECT_EQ(data->facebook, "");
  EXPECT_FALSE(data->pads_1);
  ASSERT_TRUE(data->pads_2);
  // A string where an entry belongs makes just that entry absent; its neighbour b1 is still read.
  EXPECT_FALSE(data->pads_2->a0);
  ASSERT_TRUE(data->pads_2->b1);
  EXPECT_EQ(*data->pads_2->b1, (JsonItemPad{"", -1, 90, true, "t"}));
  // An out-of-range colour is kept as stored; the pad shows skin 0.
  EXPECT_EQ(SkinPadFromColor(data->pads_2->b1->color), SkinPad::SkinPad_1);
  // Colours 0 to 7 map to SkinPad_1 to SkinPad_8, so 8 is the first value past the end and falls
  // back to the first skin, as -1 does.
  EXPECT_EQ(SkinPadFromColor(8), SkinPad::SkinPad_1);
  EXPECT_EQ(SkinPadName(SkinPadFromColor(7)), "SkinPad_8");
  EXPECT_TRUE(data->IsUsable());
}

TEST(JsonDataTest, UnusableAndBrokenDocuments) {
  auto empty = JsonData::Parse("{}");
  ASSERT_TRUE(empty);
  EXPECT_FALSE(empty->IsUsable());
  // Groups of the wrong type do not fail the parse; they count as absent, which leaves the kit
  // without a group and so unusable.
  auto groupNotObject = JsonData::Parse(R"({"pads_1":[],"pads_2":"x"})");
  ASSERT_TRUE(groupNotObject);
  EXPECT_FALSE(groupNotObject->IsUsable());

  auto broken = JsonData::Parse(R"({"id":"a",)");
  ASSERT_FALSE(broken);
  EXPECT_NE(broken.error().message.find("parse error"), std::string::npos);
  EXPECT_FALSE(JsonData::Parse("[1,2]"));
  // Extreme nesting has to come back as an error result, not as a crash.
  EXPECT_FALSE(JsonData::Parse(std::string(100000, '[')));
}

// A kit document is a few kilobytes; one past the cap is refused unparsed,
// however valid, so a huge file costs nothing.
TEST(JsonDataTest, ADocumentPastTheSmallDocumentCapIsRefused) {
  const std::string valid = R"({"id":"a","pads_1":{}})";
  std::string padded = valid;
  // The blanks go in right after the opening brace, where JSON allows them, so size is the only
  // thing that can get the text refused.
  padded.insert(1, std::size_t{1} << 20, ' ');  // a mebibyte of blanks
  auto refused = JsonData::Parse(padded);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message.find("larger than"), std::string::npos) << refused.error().message;
  EXPECT_TRUE(JsonData::Parse(valid));
}

TEST(PadTest, NamesAndValues) {
  // Pads are numbered row by row, five to a row: b0 is 1 * 5 + 0 = 5 and c4 is 2 * 5 + 4 = 14.
  EXPECT_EQ(static_cast<int>(Pad::b0), 5);
  EXPECT_EQ(static_cast<int>(Pad::c4), 14);
  for (Pad pad : kAllPads) EXPECT_EQ(PadFromName(PadName(pad)), pad);
  EXPECT_EQ(PadName(Pad::b3), "b3");
  EXPECT_EQ(PadFromName("A0"), std::nullopt);
  EXPECT_EQ(PadFromName("a5"), std::nullopt);
  EXPECT_EQ(SkinPadFromName("SkinPad_3"), SkinPad::SkinPad_3);
  // Skin names count from 1 and their values from 0.
  EXPECT_EQ(static_cast<int>(SkinPad::SkinPad_3), 2);
}

}  // namespace
}  // namespace dp
