/*
 * Covers reading values as text, the errors for values that cannot be read, the parser's refusals,
 * the nesting limit and blank text. Most cases are tables run through one loop, with the key or
 * text streamed into the failure message to show which entry failed.
 */
#include "engine/platform/json_text.h"

#include <gtest/gtest.h>

#include <string>

namespace engine {
namespace {

TEST(JsonTextTest, ScalarsReadAsText) {
  // "big" is the largest std::uint64_t and checks the unsigned path; "text0" and "num0" check that
  // a string and a number read alike.
  nlohmann::json answer = ParseJson(
      R"({"text0":"0","num0":0,"neg":-16,"big":18446744073709551615,"flag":true,"off":false,)"
      R"("word":"TRUE","half":1.5,"exp":1e2,"name":"张三&#1"})");
  struct Case {
    const char* key;
    const char* text;
  };
  for (const Case& c : {Case{"text0", "0"}, Case{"num0", "0"}, Case{"neg", "-16"},
                        Case{"big", "18446744073709551615"}, Case{"flag", "true"}, Case{"off", "false"},
                        Case{"word", "TRUE"}, Case{"half", "1.5"}, Case{"exp", "100"},
                        Case{"name", "张三&#1"}}) {
    EXPECT_EQ(JsonText(answer, c.key), c.text) << c.key;
  }
}

TEST(JsonTextTest, NestedObjectsAndArrays) {
  nlohmann::json answer =
      ParseJson(R"({"code":0,"result":{"endTime":1700000000,"list":[{"id":"7"},{"id":8}]}})");
  const nlohmann::json& result = JsonMember(answer, "result");
  EXPECT_EQ(JsonText(result, "endTime"), "1700000000");
  const nlohmann::json& list = JsonMember(result, "list");
  EXPECT_EQ(JsonText(JsonElement(list, 0), "id"), "7");
  EXPECT_EQ(JsonText(JsonElement(list, 1), "id"), "8");
  EXPECT_EQ(JsonText(ParseJson(R"(["a",2])"), 1), "2");
  // Objects print their keys in sorted order. The input already has endTime before list, so the
  // text comes back unchanged.
  EXPECT_EQ(JsonText(answer, "result"), R"({"endTime":1700000000,"list":[{"id":"7"},{"id":8}]})");
}

TEST(JsonTextTest, ReadingWhatIsNotThereThrows) {
  nlohmann::json object = ParseJson(R"({"code":null,"a":1})");
  nlohmann::json array = ParseJson(R"([1,null])");
  EXPECT_THROW(JsonText(object, "code"), JsonReadError);     // null
  EXPECT_THROW(JsonText(object, "missing"), JsonReadError);  // missing key
  EXPECT_THROW(JsonText(array, 1), JsonReadError);           // null element
  EXPECT_THROW(JsonText(array, 2), JsonReadError);           // past the end
  EXPECT_THROW(JsonText(array, "a"), JsonReadError);         // key on an array
  EXPECT_THROW(JsonText(object, 0), JsonReadError);          // index on an object
  // A bare number is valid JSON, but it has no members to look up.
  EXPECT_THROW(JsonText(ParseJson("5"), "a"), JsonReadError);
  try {
    JsonText(object, "missing");
  } catch (const JsonReadError& error) {
    // The message has to name the key, so that a failed read can be traced.
    EXPECT_NE(std::string(error.what()).find("missing"), std::string::npos);
  }
}

TEST(JsonTextTest, ParseErrorsCarryAMessage) {
  // Empty, unclosed, mismatched, single-quoted, trailing text, a comment, and a byte that is not
  // UTF-8. These are far below the nesting limit, so the refusal comes from the parser itself.
  for (const char* text : {"", "{", "[{]", "{'a':1}", "{\"a\":1} x", "// c\n{}", "\"\xff\""}) {
    try {
      ParseJson(text);
      ADD_FAILURE() << "parsed: " << text;
    } catch (const JsonParseError& error) {
      EXPECT_STRNE(error.what(), "");
    }
  }
}

TEST(JsonTextTest, NestingDepthIsBounded) {
  // Repeats open, puts 1 in the middle and repeats close: depth 2 with square brackets gives
  // "[[1]]".
  auto nested = [](int depth, const char* open, const char* close) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += open;
    text += "1";
    for (int i = 0; i < depth; ++i) text += close;
    return text;
  };
  // The first two entries sit on either side of the limit, at 64 and 65 levels. The cut to 50000
  // characters leaves nothing but opening brackets. The last two hold many brackets inside
  // strings, at a real depth of 1.
  struct Case {
    std::string text;
    bool parses;
  } cases[] = {
      {nested(kMaxJsonDepth, "[", "]"), true},
      {nested(kMaxJsonDepth + 1, "[", "]"), false},
      {nested(100000, "[", "]"), false},
      {nested(100000, "{\"a\":", "}"), false},
      {nested(50000, "[", "]").substr(0, 50000), false},         // unclosed as well
      {"[\"" + std::string(100000, '[') + "\"]", true},          // brackets inside a string
      {"[\"\\\"" + std::string(1000, '{') + "\"]", true},      // after an escaped quote
  };
  for (const Case& c : cases) {
    if (c.parses) {
      // Prints just the first 40 characters, as some of the texts are over 100000 long.
      EXPECT_NO_THROW(ParseJson(c.text)) << c.text.substr(0, 40);
    } else {
      EXPECT_THROW(ParseJson(c.text), JsonParseError) << c.text.substr(0, 40);
    }
  }
}

TEST(JsonTextTest, IsBlank) {
  // E3 80 80 decodes to U+3000 and C2 A0 to U+00A0, both in the white space table.
  for (const char* text : {"", " ", "\t\r\n", "\xE3\x80\x80", "\xC2\xA0 \n"}) {
    EXPECT_TRUE(IsBlank(text)) << text;
  }
  // C0 A0 is an overlong space and E3 80 lacks its last byte; both are malformed and so not blank.
  for (const char* text : {"1", " 1\n", "\xC0\xA0", "\xE3\x80", "[]"}) {
    EXPECT_FALSE(IsBlank(text)) << text;
  }
}

}  // namespace
}  // namespace engine
