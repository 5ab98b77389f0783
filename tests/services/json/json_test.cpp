/*
 * Checks the Json helpers built on nlohmann::json. Parse first holds the text against the size and
 * depth limits, then hands it to the parser, and reports either kind of refusal as an error value.
 * The getters read single fields without converting types, and Write turns a record into compact
 * text.
 */
#include "services/json/json.h"

#include <gtest/gtest.h>

namespace dp {
namespace {

std::string Nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(JsonTest, NestingCapRefusesDeepTextBeforeParsing) {
  JsonLimits limits;
  limits.maxDepth = 8;
  // The cap is inclusive: 8 levels pass, 9 are refused.
  EXPECT_TRUE(Json::Parse(Nested(8), limits));
  auto deep = Json::Parse(Nested(9), limits);
  ASSERT_FALSE(deep);
  EXPECT_NE(deep.error().message.find("deeper than 8"), std::string::npos);

  // Far past what the parser's recursion would survive: refused, not a crash.
  EXPECT_FALSE(Json::Parse(std::string(1'000'000, '[')));
  EXPECT_FALSE(Json::Parse(std::string(500'000, '{') + "\"a\":1"));
}

TEST(JsonTest, BracketsInsideStringsDoNotCountAsNesting) {
  // The first text really nests two deep, the object and the array in "b", so it passes only if
  // the brackets in its strings are skipped. The second reaches three with the object and [[.
  JsonLimits limits;
  limits.maxDepth = 2;
  // Escaped quotes and backslashes do not end the string early.
  auto parsed = Json::Parse(R"({"a":"[[[{{{\"[[[\\","b":["x\\"]})", limits);
  ASSERT_TRUE(parsed) << parsed.error().message;
  EXPECT_EQ((*parsed)["a"], "[[[{{{\"[[[\\");
  // A quote ending after an escaped backslash ends the string: the brackets after it count.
  EXPECT_FALSE(Json::Parse(R"({"a":"\\",  "b":[[1]]})", limits));
}

TEST(JsonTest, SizeCapRefusesLargeText) {
  JsonLimits limits;
  limits.maxBytes = 10;
  // This text is 9 bytes long and passes the cap of 10; one more element makes 11.
  EXPECT_TRUE(Json::Parse("[1,2,3,4]", limits));
  auto large = Json::Parse("[1,2,3,4,5]", limits);
  ASSERT_FALSE(large);
  EXPECT_NE(large.error().message.find("11 bytes"), std::string::npos);
}

TEST(JsonTest, ParseErrorsCarryTheParsersMessage) {
  // Empty text, a trailing comma and anything after the finished value are errors too.
  for (const char* text : {"", "{", "{\"a\":}", "[1,]", "{\"a\":1}x"}) {
    auto parsed = Json::Parse(text);
    ASSERT_FALSE(parsed) << text;
    EXPECT_NE(parsed.error().message.find("parse error"), std::string::npos) << parsed.error().message;
  }
}

TEST(JsonTest, WriteIsCompactInTheOrderTheKeysWerePut) {
  // ordered_json keeps the order of insertion, whereas plain nlohmann::json would sort "alpha" to
  // the front.
  nlohmann::ordered_json record;
  record["zeta"] = "z";
  record["alpha"] = 1;
  record["mid"] = nlohmann::ordered_json{{"y", true}, {"b", nullptr}};
  record["list"] = {1, 2};
  EXPECT_EQ(Json::Write(record), R"({"zeta":"z","alpha":1,"mid":{"y":true,"b":null},"list":[1,2]})");

  // Broken UTF-8 from a file name or a server field must not end the program.
  nlohmann::ordered_json broken;
  // The literal is split because "b" is a hex digit and would otherwise be read as part of the
  // \xff escape.
  broken["name"] = std::string(
      "a\xff"
      "b");
  // The invalid byte is replaced by U+FFFD (EF BF BD in UTF-8); the library's default is to throw.
  EXPECT_EQ(Json::Write(broken),
            "{\"name\":\"a\xEF\xBF\xBD"
            "b\"}");
}

TEST(JsonTest, GettersGiveNothingForMissingOrMistypedFields) {
  auto parsed = Json::Parse(
      R"({"text":"t","int":-7,"big":4294967296,"float":1.5,"bool":true,"object":{},"array":[],"null":null})");
  ASSERT_TRUE(parsed);
  const auto& o = *parsed;
  EXPECT_EQ(Json::GetText(o, "text"), "t");
  EXPECT_EQ(Json::GetText(o, "int"), std::nullopt);
  EXPECT_EQ(Json::GetText(o, "missing"), std::nullopt);
  EXPECT_EQ(Json::GetInt32(o, "int"), -7);
  // 4294967296 is 2^32, which does not fit: the getter gives nothing instead of cutting it down to
  // 0.
  EXPECT_EQ(Json::GetInt32(o, "big"), std::nullopt);
  EXPECT_EQ(Json::GetInt(o, "big"), 4294967296);
  EXPECT_EQ(Json::GetInt32(o, "float"), std::nullopt);
  EXPECT_EQ(Json::GetNumber(o, "float"), 1.5);
  // An integer is accepted as a number, but the float above is not accepted as an integer.
  EXPECT_EQ(Json::GetNumber(o, "int"), -7.0);
  EXPECT_EQ(Json::GetBool(o, "bool"), true);
  EXPECT_EQ(Json::GetBool(o, "int"), std::nullopt);
  EXPECT_NE(Json::GetObject(o, "object"), nullptr);
  EXPECT_EQ(Json::GetObject(o, "array"), nullptr);
  EXPECT_NE(Json::GetArray(o, "array"), nullptr);
  EXPECT_EQ(Json::GetText(o, "null"), std::nullopt);
  EXPECT_EQ(Json::TextOr(o, "missing", "d"), "d");
  // The fallback also applies when the field exists with another type.
  EXPECT_EQ(Json::Int32Or(o, "text", 3), 3);
  EXPECT_FALSE(Json::BoolOr(o, "missing"));
  // Not an object at all: every field is missing.
  EXPECT_EQ(Json::GetText(nlohmann::json::array(), "text"), std::nullopt);
}

}  // namespace
}  // namespace dp
