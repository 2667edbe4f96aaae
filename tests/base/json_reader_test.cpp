#include "base/json_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Utils::JsonValue;

bool Parse(const std::string& text, JsonValue& out) { return Utils::ParseJson(text.data(), text.data() + text.size(), out); }

TEST(JsonReader, ReadsValuesOfEveryKind) {
  JsonValue root;
  ASSERT_TRUE(Parse("\xEF\xBB\xBF // texts\n{\"a\": [1, -2.5e1, 0.125, true, false, null], /* note */ \"s\": "
                    "\"q\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\\u4e2d\\ud83d\\ude00\", \"a\": {}} trailing",
                    root));
  ASSERT_EQ(root.type, JsonValue::Type::Object);
  ASSERT_EQ(root.members.size(), 3u);
  // A repeated name: the last one counts.
  ASSERT_NE(root.Member("a"), nullptr);
  EXPECT_EQ(root.Member("a")->type, JsonValue::Type::Object);
  const JsonValue& list = root.members[0].second;
  ASSERT_EQ(list.items.size(), 6u);
  EXPECT_EQ(list.items[0].number, 1.0);
  EXPECT_EQ(list.items[1].number, -25.0);
  EXPECT_EQ(list.items[2].number, 0.125);
  EXPECT_TRUE(list.items[3].boolean);
  EXPECT_EQ(list.items[4].type, JsonValue::Type::Bool);
  EXPECT_FALSE(list.items[4].boolean);
  EXPECT_EQ(list.items[5].type, JsonValue::Type::Null);
  EXPECT_EQ(root.Member("s")->text, "q\"\\/\b\f\n\r\t\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80");
  EXPECT_EQ(root.Member("missing"), nullptr);
  EXPECT_EQ(list.Member("a"), nullptr) << "an array has no members";
}

TEST(JsonReader, IntegersAreWholeNumbersWithinInt) {
  const struct {
    const char* text;
    bool isInt;
  } cases[] = {{"104", true},         {"-2147483648", true}, {"2147483647", true}, {"2147483648", false},
               {"1.5", false},        {"1e2", true},         {"104.0", true},      {"99999999999999999999", false},
               {"\"104\"", false},    {"true", false}};
  for (const auto& c : cases) {
    JsonValue value;
    ASSERT_TRUE(Parse(c.text, value)) << c.text;
    EXPECT_EQ(value.IsInt(), c.isInt) << c.text;
  }
}

TEST(JsonReader, RefusesMalformedText) {
  const std::string cases[] = {
      "", "   ", "[1, 2", "[1,]", "{\"a\" 1}", "{\"a\": 1,}", "{a: 1}", "\"open", "\"bad \\x escape\"",
      "\"\\u12\"", "\"\\ud83d alone\"", "\"\\ude00\"", "-", "1.", "1e", ".5", "tru", "nul", "/* open",
      "'single'", std::string(Utils::kMaxJsonDepth + 2, '[') + std::string(Utils::kMaxJsonDepth + 2, ']'),
      std::string(100000, '['),
  };
  for (const auto& text : cases) {
    JsonValue value;
    EXPECT_FALSE(Parse(text, value)) << text.substr(0, 40);
  }
  JsonValue deepest;
  EXPECT_TRUE(Parse(std::string(Utils::kMaxJsonDepth, '[') + std::string(Utils::kMaxJsonDepth, ']'), deepest));
}

}  // namespace
