/*
 * Checks how kit documents are parsed, written back and searched, along with the name tables of
 * pads and skins. JsonData::Parse gives a record in which groups and pads can be absent, ToJson
 * writes it in a fixed key order, and JsonDataExt::GetPad returns a pointer into the record, so a
 * change made through it appears in the next ToJson. Text that cannot be parsed yields an error,
 * while mistyped or out-of-range values inside a readable document are dropped, clamped or kept
 * without refusing the whole.
 */
#include "board/json_data.h"
#include "services/json/json.h"

#include <gtest/gtest.h>

#include "board/json_data_ext.h"
#include "board/skin_pad.h"
#include "services/log/log.h"

namespace dp {
namespace {

// The text is what tells entries apart in the lookup tests; the other values are the same for all.
JsonItemPad Entry(const std::string& text) { return JsonItemPad{"", 1, 80, false, text}; }

// pads_1 stays an empty optional, which is different from a group without entries.
JsonData Group2Only() {
  JsonData data;
  data.pads_2.emplace();
  data.pads_2->a0 = Entry("g2 a0");
  data.pads_2->b3 = Entry("g2 b3");
  return data;
}

JsonData BothGroups() {
  JsonData data = Group2Only();
  data.pads_1.emplace();
  data.pads_1->a0 = Entry("g1 a0");
  return data;
}

// Only the exact text "pads_1" selects group 1 and any other text selects group 2, so "PADS_1"
// with "a0" finds "g2 a0". A selected group that is absent gives nullptr, with no fallback to the
// other group, and position names are case-sensitive.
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
    // The table is const while the lookup hands out a pointer for changing the entry, so each case
    // works on a copy.
    JsonData data = c.data;
    // A null idPad selects the overload with one id, and idGroup then holds the combined id.
    JsonItemPad* found = c.idPad ? JsonDataExt::GetPad(data, c.idPad, c.idGroup) : JsonDataExt::GetPad(data, c.idGroup);
    // Split off because a null expected text cannot be compared with a string.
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
  // Points into data itself, so it is valid only while that group and entry stay in place.
  JsonItemPad* pad = JsonDataExt::GetPad(data, "pads_2_b3");
  ASSERT_NE(pad, nullptr);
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
  // c4 is set before a0, yet a0 is written first: the order comes from the record and not from the
  // assignments.
  data.pads_1->c4 = JsonItemPad{"p", 7, 100, true, "PADS1_15"};
  // A default entry is present and is written out with its zeros and empty texts, whereas an
  // absent one is left out.
  data.pads_1->a0 = JsonItemPad{};
  // A group that is present but empty is written as {} and must read back as present.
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
  // The wrong types are deliberate: a0 is text instead of an object, id a number and facebook
  // null. Each is read as having no value, and the entries around them survive.
  auto data = JsonData::Parse(
      R"({"pads_2":{"b1":{"text":"t","loop":true,"extra":[1],"vol":90,"color":-1},"a0":"not an entry"},)"
      R"("unknown":{"deep":[{}]},"name":"Rock","id":5,"facebook":null})");
  ASSERT_TRUE(data) << data.error().message;
  EXPECT_EQ(data->name, "Rock");
  EXPECT_EQ(data->id, "");  // not text: no value
  EXPECT_EQ(data->facebook, "");
  EXPECT_FALSE(data->pads_1);
  ASSERT_TRUE(data->pads_2);
  EXPECT_FALSE(data->pads_2->a0);
  ASSERT_TRUE(data->pads_2->b1);
  EXPECT_EQ(*data->pads_2->b1, (JsonItemPad{"", -1, 90, true, "t"}));
  // An out-of-range colour is kept as stored; the pad shows skin 0.
  EXPECT_EQ(SkinPadFromColor(data->pads_2->b1->color), SkinPad::SkinPad_1);
  // Skins run from 0 to 7, so 8 is the first value past the end and falls back to the first skin
  // just as -1 does.
  EXPECT_EQ(SkinPadFromColor(8), SkinPad::SkinPad_1);
  EXPECT_EQ(SkinPadName(SkinPadFromColor(7)), "SkinPad_8");
  EXPECT_TRUE(data->IsUsable());
}

TEST(JsonDataTest, UnusableAndBrokenDocuments) {
  // Parsing and usability are separate questions: a document without any group is read without
  // error but is not usable.
  auto empty = JsonData::Parse("{}");
  ASSERT_TRUE(empty);
  EXPECT_FALSE(empty->IsUsable());
  auto groupNotObject = JsonData::Parse(R"({"pads_1":[],"pads_2":"x"})");
  ASSERT_TRUE(groupNotObject);
  EXPECT_FALSE(groupNotObject->IsUsable());

  auto broken = JsonData::Parse(R"({"id":"a",)");
  ASSERT_FALSE(broken);
  EXPECT_NE(broken.error().message.find("parse error"), std::string::npos);
  // Valid JSON, but the top level has to be an object.
  EXPECT_FALSE(JsonData::Parse("[1,2]"));
  // Deep nesting that never closes must come back as an error and not exhaust the stack.
  EXPECT_FALSE(JsonData::Parse(std::string(100000, '[')));
}

// A kit document is a few kilobytes; one past the cap is refused unparsed,
// however valid, so a huge file costs nothing.
TEST(JsonDataTest, ADocumentPastTheSmallDocumentCapIsRefused) {
  const std::string valid = R"({"id":"a","pads_1":{}})";
  std::string padded = valid;
  // Blanks after the opening brace are legal JSON, so the size is the only reason left to refuse:
  // 1,048,576 blanks on top of the 22 characters of the valid text.
  padded.insert(1, std::size_t{1} << 20, ' ');  // a mebibyte of blanks
  auto refused = JsonData::Parse(padded);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message.find("larger than"), std::string::npos) << refused.error().message;
  EXPECT_TRUE(JsonData::Parse(valid));
}

TEST(PadTest, NamesAndValues) {
  // Values count five positions to a row, so b0 is 1 * 5 + 0 = 5 and c4 is 2 * 5 + 4 = 14; "a5" is
  // therefore no pad.
  EXPECT_EQ(static_cast<int>(Pad::b0), 5);
  EXPECT_EQ(static_cast<int>(Pad::c4), 14);
  for (Pad pad : kAllPads) EXPECT_EQ(PadFromName(PadName(pad)), pad);
  EXPECT_EQ(PadName(Pad::b3), "b3");
  EXPECT_EQ(PadFromName("A0"), std::nullopt);
  EXPECT_EQ(PadFromName("a5"), std::nullopt);
  // Skin names count from 1 and values from 0.
  EXPECT_EQ(SkinPadFromName("SkinPad_3"), SkinPad::SkinPad_3);
  EXPECT_EQ(static_cast<int>(SkinPad::SkinPad_3), 2);
}

}  // namespace
}  // namespace dp

namespace dp {
namespace {

TEST(JsonItemPadTest, ShapingFieldsFollowThePadsFieldsAndOnlyWhenSet) {
  // The keys of a0 are shuffled to show that output order does not depend on input order. a1
  // carries pitch 0, choke 0 and no layers, which count as unset and are not written back.
  auto data = JsonData::Parse(
      R"({"pads_1":{"a0":{"layers":[{"sound":"soft.wav","min":0,"max":0.5},{"sound":"hard.wav","min":0.5,"max":1,"gain":0.8}],)"
      R"("decay":250,"end":900,"start":500,"pan":-100,"pitch":12.5,"choke":2,"text":"Hat","loop":false,"vol":90,"color":1,"id":"x"},)"
      R"("a1":{"id":"","color":0,"vol":100,"loop":false,"text":"","pitch":0,"choke":0,"layers":[]}}})");
  ASSERT_TRUE(data) << data.error().message;
  const JsonItemPad& hat = *data->pads_1->a0;
  EXPECT_EQ(hat.choke, 2);
  EXPECT_DOUBLE_EQ(hat.pitch, 12.5);
  EXPECT_EQ(hat.pan, -100);
  EXPECT_EQ(hat.startMs, 500);
  EXPECT_EQ(hat.endMs, 900);
  EXPECT_EQ(hat.decayMs, 250);
  ASSERT_EQ(hat.layers.size(), 2u);
  EXPECT_EQ(hat.layers[1], (JsonPadLayer{"hard.wav", 0.5, 1.0, 0.8}));
  // The soft layer gives no gain, so it gets 1, and that default is written out below.
  EXPECT_EQ(hat.layers[0].gain, 1.0);

  const std::string text = data->ToJson();
  // Whole numbers in the layers are written as 0 and 1, without a decimal part.
  EXPECT_EQ(text, R"({"id":"","name":"","author":"","youtube":"","facebook":"","pads_1":{)"
                  R"("a0":{"id":"x","color":1,"vol":90,"loop":false,"text":"Hat","choke":2,"pitch":12.5,"pan":-100,)"
                  R"("start":500,"end":900,"decay":250,"layers":[{"sound":"soft.wav","min":0,"max":0.5,"gain":1},)"
                  R"({"sound":"hard.wav","min":0.5,"max":1,"gain":0.8}]},)"
                  R"("a1":{"id":"","color":0,"vol":100,"loop":false,"text":""}}})");
  auto reread = JsonData::Parse(text);
  ASSERT_TRUE(reread);
  EXPECT_EQ(*reread, *data);
}

TEST(JsonItemPadTest, OutOfRangeValuesAreClampedAndClimbingLayersLeftOut) {
  struct Case {
    const char* label;
    const char* entry;
    JsonItemPad expected;
  };
  // Starts from a default entry and applies one change, so every field a case does not mention is
  // expected to keep its default.
  auto with = [](auto change) {
    JsonItemPad pad;
    change(pad);
    return pad;
  };
  // Values past a limit land on it, such as pitch -40 on -24 and pan 250 on 100, while an end
  // before its start is dropped and the start kept. A layer's sound must be a bare file name:
  // folders, absolute paths, "..", a drive prefix and an empty or missing name leave out that
  // layer only, so "ok.wav" stays beside a refused neighbour.
  const Case cases[] = {
      {"choke above 8", R"({"choke":12})", with([](JsonItemPad& p) { p.choke = 8; })},
      {"negative choke", R"({"choke":-1})", with([](JsonItemPad&) {})},
      {"pitch beyond two octaves", R"({"pitch":-40})", with([](JsonItemPad& p) { p.pitch = -24; })},
      {"pan beyond the right", R"({"pan":250})", with([](JsonItemPad& p) { p.pan = 100; })},
      {"mistyped pan", R"({"pan":"left"})", with([](JsonItemPad&) {})},
      {"negative start", R"({"start":-5})", with([](JsonItemPad&) {})},
      {"end before start", R"({"start":500,"end":200})", with([](JsonItemPad& p) { p.startMs = 500; })},
      {"layer climbing out", R"({"layers":[{"sound":"../../secret.wav"},{"sound":"ok.wav"}]})",
       with([](JsonItemPad& p) {
         p.layers = {{"ok.wav", 0, 1, 1}};
       })},
      {"layer with a folder, absolute, empty, dot-dot",
       R"({"layers":[{"sound":"sub/a.wav"},{"sound":"/etc/passwd"},{"sound":""},{"sound":".."},{"sound":"c:x.wav"},{"min":0}]})",
       with([](JsonItemPad&) {})},
      {"layer range upside down and beyond", R"({"layers":[{"sound":"a.wav","min":1.5,"max":-2,"gain":9}]})",
       with([](JsonItemPad& p) {
         p.layers = {{"a.wav", 0, 1, 4}};
       })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    LogCapture log;
    EXPECT_EQ(JsonItemPad::FromJson(nlohmann::json::parse(c.entry), "pads_1_a0"), c.expected);
    // A mistyped value is read as absent, so no log line is asked for; each other case must name
    // the pad passed to FromJson.
    if (std::string(c.label) != "mistyped pan") {
      EXPECT_TRUE(log.Has("pad pads_1_a0")) << "no log line names the pad";
    }
  }
}

}  // namespace
}  // namespace dp
