#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>

#include "platform/json/json.h"

namespace crl::platform {
namespace {

Json ParseOk(std::string_view text) {
  Json out;
  std::string error;
  EXPECT_TRUE(Json::Parse(text, &out, &error)) << text << ": " << error;
  return out;
}

std::string ParseError(std::string_view text) {
  Json out;
  std::string error;
  EXPECT_FALSE(Json::Parse(text, &out, &error)) << text;
  return error;
}

std::string Nested(int depth, std::string_view open, std::string_view inner,
                   std::string_view close) {
  std::string text;
  for (int i = 0; i < depth; ++i)
    text += open;
  text += inner;
  for (int i = 0; i < depth; ++i)
    text += close;
  return text;
}

TEST(JsonReaderTest, MalformedTextGivesMessageAndOffset) {
  struct Case {
    std::string text;
    const char* error;
  };
  const Case cases[] = {
      {"", "unexpected end of input at byte 0"},
      // Reported where reading stopped: after the white space.
      {"   ", "unexpected end of input at byte 3"},
      {"\xEF\xBB\xBF", "unexpected end of input at byte 0"},
      {"[", "unexpected end of input at byte 1"},
      {"{\"a\": ", "unexpected end of input at byte 6"},
      {"tru", "expected true at byte 0"},
      {"[trUe]", "expected true at byte 1"},
      {"falze", "expected false at byte 0"},
      {"nul", "expected null at byte 0"},
      {"01", "invalid number at byte 1"},
      {"-01", "invalid number at byte 2"},
      {"1.", "invalid number at byte 2"},
      {"1.e5", "invalid number at byte 2"},
      {".5", "invalid number at byte 0"},
      {"-", "invalid number at byte 1"},
      {"-a", "invalid number at byte 1"},
      {"+1", "invalid number at byte 0"},
      {"1e", "invalid number at byte 2"},
      {"1E+", "invalid number at byte 3"},
      {"[1,]", "invalid number at byte 3"},
      {"]", "invalid number at byte 0"},
      {"x", "invalid number at byte 0"},
      {"1e400", "number out of range at byte 5"},
      {"[-1e400]", "number out of range at byte 7"},
      {"1" + std::string(400, '0'), "number out of range at byte 401"},
      {"\"abc", "unterminated string at byte 4"},
      {"[\"abc\\\"]", "unterminated string at byte 8"},
      {"\"ab\\", "unterminated escape at byte 4"},
      {"\"\\x\"", "unknown escape at byte 2"},
      {"\"\\u12\"", "bad \\u escape at byte 5"},
      {"\"\\u12", "bad \\u escape at byte 5"},
      {"\"\\uD83D\\u12G4\"", "bad \\u escape at byte 11"},
      {"\"\\uD83D\\u", "bad \\u escape at byte 9"},
      {"[1 2]", "expected , or ] in array at byte 3"},
      {"[1", "unterminated array at byte 2"},
      {"[1, 2 ", "unterminated array at byte 6"},
      {"{1:2}", "expected a quoted key at byte 1"},
      {"{\"a\":1,}", "expected a quoted key at byte 7"},
      {"{", "expected a quoted key at byte 1"},
      {"{\"a\" 1}", "expected : after key at byte 5"},
      {"{\"a\"", "expected : after key at byte 4"},
      {"{\"a\":1 \"b\":2}", "expected , or } in object at byte 7"},
      {"{\"a\":1", "unterminated object at byte 6"},
      {"truex", "trailing content at byte 4"},
      {"nulls", "trailing content at byte 4"},
      {"1 2", "trailing content at byte 2"},
      {"\xEF\xBB\xBF"
       "01",
       "invalid number at byte 1"},  // offsets count after the mark
      {"\xEF\xBB", "invalid number at byte 0"},
      {Nested(102, "[", "1", "]"), "nesting too deep at byte 101"},
      {Nested(101, "[", "1", "]"), "nesting too deep at byte 101"},
      {Nested(101, "{\"k\":", "{}", "}"), "nesting too deep at byte 505"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ParseError(c.text), c.error) << c.text;
}

TEST(JsonReaderTest, NestingLimitCountsEnclosingContainers) {
  EXPECT_EQ(ParseOk(Nested(101, "[", "", "]")).Size(), 1u);
  EXPECT_EQ(ParseOk(Nested(100, "[", "1", "]")).Size(), 1u);
  EXPECT_EQ(ParseOk(Nested(100, "{\"k\":", "{}", "}")).Size(), 1u);
}

TEST(JsonReaderTest, NumbersKeepTheirKinds) {
  struct Case {
    const char* text;
    Json expected;
  };
  const Case cases[] = {
      {"\t \r\n7\t \r\n", Json(7)},
      {"0", Json(0)},
      {"-0", Json(0)},
      {"9223372036854775807", Json(std::numeric_limits<int64_t>::max())},
      {"9223372036854775808", Json(uint64_t{1} << 63)},
      {"18446744073709551615", Json(std::numeric_limits<uint64_t>::max())},
      {"18446744073709551616", Json(1.8446744073709552e19)},
      {"-9223372036854775808", Json(std::numeric_limits<int64_t>::min())},
      {"-9223372036854775809", Json(-9223372036854775809.0)},
      {"-18446744073709551616", Json(-1.8446744073709552e19)},
      {"1E2", Json(100.0)},
      {"1.0", Json(1.0)},
      {"0.1", Json(0.1)},
      {"-2.5e-3", Json(-0.0025)},
      {"1.7976931348623157e308", Json(1.7976931348623157e308)},
      {"4.9406564584124654e-324", Json(4.9406564584124654e-324)},
      {"2.2250738585072011e-308", Json(2.2250738585072009e-308)},
      // Too small for a double: read as zero, not refused.
      {"1e-400", Json(0.0)},
  };
  for (const Case& c : cases) {
    Json value = ParseOk(c.text);
    EXPECT_EQ(value.Kind(), c.expected.Kind()) << c.text;
    EXPECT_EQ(value, c.expected) << c.text;
  }
  EXPECT_TRUE(std::signbit(ParseOk("-0.0").DoubleOr(1)));
  EXPECT_TRUE(std::signbit(ParseOk("-1e-400").DoubleOr(1)));
}

TEST(JsonReaderTest, LiteralsAndContainers) {
  EXPECT_EQ(ParseOk("true"), Json(true));
  EXPECT_EQ(ParseOk("false"), Json(false));
  EXPECT_EQ(ParseOk("null"), Json());
  EXPECT_EQ(ParseOk(" [ ] "), Json::MakeArray());
  EXPECT_EQ(ParseOk("{ }"), Json::MakeObject());
  EXPECT_EQ(ParseOk("[1, \"a\", [null], {\"k\": false}]"),
            Json::MakeArray()
                .Append(1)
                .Append("a")
                .Append(Json::MakeArray().Append(Json()))
                .Append(Json::MakeObject().Set("k", false)));
}

TEST(JsonReaderTest, RepeatedKeysKeepTheLastValue) {
  Json value = ParseOk("{\"b\": 1, \"a\": 2, \"b\": 3}");
  EXPECT_EQ(value, Json::MakeObject().Set("a", 2).Set("b", 3));

  Json unordered = ParseOk("{\"c\":1,\"a\":2,\"b\":3,\"a\":4}");
  EXPECT_EQ(unordered, Json::MakeObject().Set("a", 4).Set("b", 3).Set("c", 1));

  // Many keys in scrambled order, most of them more than once: sorted once, the last value of
  // each key stays.
  std::string text = "{";
  std::map<std::string, int> expected;
  uint32_t state = 3;
  for (int i = 0; i < 500; ++i) {
    state = state * 1103515245u + 12345u;
    const std::string key = "key" + std::to_string((state >> 16) % 200);
    text += (i > 0 ? ",\"" : "\"") + key + "\":" + std::to_string(i);
    expected[key] = i;
  }
  text += "}";
  Json model = Json::MakeObject();
  for (const auto& [key, value] : expected)
    model.Set(key, value);
  EXPECT_EQ(ParseOk(text), model);
}

TEST(JsonReaderTest, StringContentAndEscapes) {
  struct Case {
    const char* text;
    std::string expected;
  };
  const Case cases[] = {
      {"\"a\tb\"", "a\tb"},  // raw control bytes pass through
      {"\"\\\" \\\\ \\/ \\b \\f \\n \\r \\t\"", "\" \\ / \b \f \n \r \t"},
      {"\"\\u0041\\u00e9\\u20AC\"", "A\xC3\xA9\xE2\x82\xAC"},
      {"\"\\u0000\"", std::string(1, '\0')},
      {"\"\\uD83D\\uDE00\"", "\xF0\x9F\x98\x80"},
      {"\"\\uD83D\"", "\xEF\xBF\xBD"},
      {"\"\\uD83Dx\"", "\xEF\xBF\xBDx"},
      {"\"\\uD83D\\u0041\"", "\xEF\xBF\xBD"},  // the second escape is consumed
      {"\"\\uDE00\"", "\xEF\xBF\xBD"},
      {"\"\\uD83D\\n\"", "\xEF\xBF\xBD\n"},
      {"\"\xFF\xC3(\"", "\xFF\xC3("},  // invalid UTF-8 is kept as it is
      {"\"long run of plain text before an escape \\n and after it\"",
       "long run of plain text before an escape \n and after it"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ParseOk(c.text).StringOr("?"), c.expected) << c.text;
}

// Quotation marks and backslashes at every offset of a word, next to bytes that differ from
// them only in the high bit.
TEST(JsonReaderTest, FindsStringEndsAtEveryOffset) {
  for (size_t length = 0; length < 20; ++length) {
    std::string plain(length, '\xA2');
    for (size_t i = 0; i < length; ++i)
      plain[i] = (i % 2) ? '\xDC' : '\xA2';
    EXPECT_EQ(ParseOk("\"" + plain + "\"").StringOr("?"), plain);
    for (size_t at = 0; at <= length; ++at) {
      std::string text = "\"" + plain.substr(0, at) + "\\\\" + plain.substr(at) + "\"";
      EXPECT_EQ(ParseOk(text).StringOr("?"), plain.substr(0, at) + "\\" + plain.substr(at));
    }
  }
}

TEST(JsonReaderTest, SkipsAByteOrderMark) {
  EXPECT_EQ(ParseOk("\xEF\xBB\xBF[1]"), Json::MakeArray().Append(1));
  EXPECT_EQ(ParseError("\xEF\xBB\xBF\xEF\xBB\xBF"
                       "1"),
            "invalid number at byte 0");
}

TEST(JsonReaderTest, OutputAndErrorTextHandling) {
  std::string error = "untouched";
  EXPECT_FALSE(Json::Parse("1", nullptr, &error));
  EXPECT_EQ(error, "untouched");

  Json out("previous");
  EXPECT_TRUE(Json::Parse("2", &out, &error));
  EXPECT_EQ(error, "untouched");
  EXPECT_EQ(out, Json(2));

  out = Json("previous");
  EXPECT_FALSE(Json::Parse("[1, 2", &out, &error));
  EXPECT_EQ(out, Json("previous"));

  EXPECT_FALSE(Json::Parse("[1] x", &out, nullptr));
  EXPECT_EQ(out, Json::MakeArray().Append(1));
}

TEST(JsonReaderTest, CancelAtOnceStopsAtByteZero) {
  int calls = 0;
  auto cancel = [&] {
    ++calls;
    return true;
  };
  for (const char* text : {"", "[1, 2, 3]", "truex"}) {
    calls = 0;
    Json out;
    std::string error;
    EXPECT_FALSE(Json::Parse(text, &out, &error, cancel)) << text;
    EXPECT_EQ(error, "canceled at byte 0") << text;
    EXPECT_EQ(calls, 1) << text;
  }
}

TEST(JsonReaderTest, CancelIsConsultedAboutEvery4096Bytes) {
  Json doc = Json::MakeArray();
  for (int i = 0; i < 5000; ++i)
    doc.Append(Json::MakeObject().Set("id", i).Set("name", "clip"));
  const std::string text = doc.Dump();
  ASSERT_GT(text.size(), 100000u);

  int calls = 0;
  Json out;
  std::string error;
  ASSERT_TRUE(Json::Parse(text, &out, &error, [&] {
    ++calls;
    return false;
  }));
  EXPECT_EQ(out, doc);
  EXPECT_LE(calls, static_cast<int>(text.size() / 4096) + 2);
  EXPECT_GE(calls, static_cast<int>(text.size() / 4200));

  // The third consultation comes at the first check at or after byte 8192.
  calls = 0;
  EXPECT_FALSE(Json::Parse(text, &out, &error, [&] { return ++calls == 3; }));
  EXPECT_EQ(calls, 3);
  ASSERT_EQ(error.rfind("canceled at byte ", 0), 0u) << error;
  size_t at = std::stoul(error.substr(17));
  EXPECT_GE(at, 8192u);
  EXPECT_LT(at, 8192u + 32u);
}

TEST(JsonReaderTest, CancelAfterTheValueKeepsIt) {
  const std::string long_text(5000, 'a');
  int calls = 0;
  Json out;
  std::string error;
  EXPECT_FALSE(Json::Parse("\"" + long_text + "\"", &out, &error, [&] { return ++calls == 2; }));
  EXPECT_EQ(error, "canceled at byte 5002");
  EXPECT_EQ(out, Json(long_text));
}

}  // namespace
}  // namespace crl::platform
