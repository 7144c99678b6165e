#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/json/json.h"

namespace crl::platform {
namespace {

Json ReadBack(const std::string& text) {
  Json out;
  std::string error;
  EXPECT_TRUE(Json::Parse(text, &out, &error)) << text << ": " << error;
  return out;
}

TEST(JsonWriterTest, Scalars) {
  struct Case {
    const char* name;
    Json value;
    const char* text;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {"null", Json(), "null"},
      {"true", Json(true), "true"},
      {"false", Json(false), "false"},
      {"negative", Json(-5), "-5"},
      {"int64 min", Json(std::numeric_limits<int64_t>::min()), "-9223372036854775808"},
      {"uint64 max", Json(std::numeric_limits<uint64_t>::max()), "18446744073709551615"},
      {"0.1", Json(0.1), "0.10000000000000001"},
      {"whole double", Json(100.0), "100"},
      {"1e21", Json(1e21), "1e+21"},
      {"1e17", Json(1e17), "1e+17"},
      {"1e16", Json(1e16), "10000000000000000"},
      {"2^53 - 1", Json(9007199254740991.0), "9007199254740991"},
      {"2^53", Json(9007199254740992.0), "9007199254740992"},
      {"negative whole double", Json(-123456.0), "-123456"},
      {"half above 1e15", Json(1000000000000000.5), "1000000000000000.5"},
      {"small", Json(0.0001), "0.0001"},
      {"smaller", Json(0.00001), "1.0000000000000001e-05"},
      {"negative zero", Json(-0.0), "-0"},
      {"denormal", Json(5e-324), "4.9406564584124654e-324"},
      {"infinity", Json(inf), "0"},
      {"minus infinity", Json(-inf), "0"},
      {"NaN", Json(std::numeric_limits<double>::quiet_NaN()), "0"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.value.Dump(), c.text) << c.name;
}

TEST(JsonWriterTest, StringEscapes) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"quote, backslash, slash, DEL", "\x22\x5C\x2F\x7F", "\"\\\"\\\\/\x7F\""},
      {"unit separator", "\x1F", "\"\\u001f\""},
      {"start of heading", "\x01", "\"\\u0001\""},
      {"NUL", std::string(1, '\0'), "\"\\u0000\""},
      {"short escapes", "\b\t\n\f\r", "\"\\b\\t\\n\\f\\r\""},
      {"vertical tab", "\v", "\"\\u000b\""},
      {"UTF-8 unchanged", "\xC3\xA9\xF0\x9F\x98\x80", "\"\xC3\xA9\xF0\x9F\x98\x80\""},
      {"invalid UTF-8 unchanged", "\xFF\xC3(", "\"\xFF\xC3(\""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Json(c.bytes).Dump(), c.text) << c.name;
}

TEST(JsonWriterTest, CompactForm) {
  Json value;
  value.Set("b", Json::MakeArray().Append(1).Append("x")).Set("a", Json::MakeObject());
  value.Set("k\n", Json());
  EXPECT_EQ(value.Dump(), "{\"a\":{},\"b\":[1,\"x\"],\"k\\n\":null}");
  EXPECT_EQ(value.Dump(-3), value.Dump(0));
  EXPECT_EQ(Json::MakeArray().Dump(), "[]");
}

TEST(JsonWriterTest, IndentedForm) {
  Json value;
  value.Set("b", Json::MakeArray().Append(1).Append(2)).Set("a", 1);
  EXPECT_EQ(value.Dump(2),
            "{\n"
            "  \"a\": 1,\n"
            "  \"b\": [\n"
            "    1,\n"
            "    2\n"
            "  ]\n"
            "}\n");

  Json nested = Json::MakeObject().Set("list", Json::MakeArray()).Set("map", Json::MakeObject());
  EXPECT_EQ(nested.Dump(4), "{\n    \"list\": [],\n    \"map\": {}\n}\n");
  EXPECT_EQ(Json::MakeObject().Dump(2), "{}\n");
  EXPECT_EQ(Json(5).Dump(2), "5\n");
}

TEST(JsonWriterTest, OutputReadsBackToAnEqualValue) {
  Json doc;
  doc.Set("name", "Sequence \xC3\xA9 \"one\"")
      .Set("ticks", int64_t{-254016000000})
      .Set("big", std::numeric_limits<uint64_t>::max())
      .Set("huge unsigned", uint64_t{1} << 63)
      .Set("rate", 29.97002997002997)
      .Set("tiny", 5e-324)
      .Set("large", 1.7976931348623157e308)
      .Set("fraction", 1e17 + 16.0)
      .Set("flags", Json::MakeArray().Append(true).Append(false).Append(Json()))
      .Set("empty", Json::MakeObject())
      .Set("control", std::string("\x01\x1F\x7F\0end", 8));
  for (int indent : {0, 2})
    EXPECT_EQ(ReadBack(doc.Dump(indent)), doc) << indent;
}

TEST(JsonWriterTest, NumberKindsThatChangeOnTheWayBack) {
  struct Case {
    const char* name;
    Json written;
    Json read;
  };
  const Case cases[] = {
      {"whole double", Json(100.0), Json(100)},
      {"negative zero", Json(-0.0), Json(0)},
      {"infinity", Json(std::numeric_limits<double>::infinity()), Json(0)},
      {"NaN", Json(std::numeric_limits<double>::quiet_NaN()), Json(0)},
      {"small unsigned", Json(uint64_t{5}), Json(5)},
      {"unsigned from 2^63 stays", Json(uint64_t{1} << 63), Json(uint64_t{1} << 63)},
      {"whole double from 1e17 stays", Json(1e17), Json(1e17)},
  };
  for (const Case& c : cases) {
    Json read = ReadBack(c.written.Dump());
    EXPECT_EQ(read.Kind(), c.read.Kind()) << c.name;
    EXPECT_EQ(read, c.read) << c.name;
  }
}

// Every byte value, in strings of every length around the reader's word size.
TEST(JsonWriterTest, AnyBytesSurviveTheRoundTrip) {
  uint32_t state = 12345;
  for (size_t length = 0; length < 40; ++length) {
    std::string bytes;
    for (size_t i = 0; i < length; ++i) {
      state = state * 1103515245u + 12345u;
      bytes.push_back(static_cast<char>(state >> 24));
    }
    Json value = Json::MakeObject().Set(bytes, bytes);
    EXPECT_EQ(ReadBack(value.Dump()), value) << length;
  }
  std::string all;
  for (int c = 0; c < 256; ++c)
    all.push_back(static_cast<char>(c));
  EXPECT_EQ(ReadBack(Json(all).Dump()), Json(all));
}

}  // namespace
}  // namespace crl::platform
