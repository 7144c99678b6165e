#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/json/json.h"

namespace crl::platform {
namespace {

constexpr uint64_t kTwoTo63 = uint64_t{1} << 63;
constexpr int64_t kInt64Min = std::numeric_limits<int64_t>::min();
constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();
constexpr uint64_t kUint64Max = std::numeric_limits<uint64_t>::max();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

std::vector<std::string> Keys(const Json& value) {
  std::vector<std::string> keys;
  for (const auto& [key, member] : value.ObjectItems())
    keys.push_back(key);
  return keys;
}

TEST(JsonValueTest, ConstructorsGiveTheirKinds) {
  struct Case {
    const char* name;
    Json value;
    JsonKind kind;
  };
  const Case cases[] = {
      {"default", Json(), JsonKind::kNull},
      {"bool", Json(false), JsonKind::kBool},
      {"int", Json(5), JsonKind::kInt},
      {"int64", Json(int64_t{-5}), JsonKind::kInt},
      {"small unsigned", Json(uint64_t{5}), JsonKind::kUnsigned},
      {"uint32", Json(uint32_t{5}), JsonKind::kUnsigned},
      {"double", Json(2.0), JsonKind::kDouble},
      {"std::string", Json(std::string("x")), JsonKind::kString},
      {"literal is text, not bool", Json("x"), JsonKind::kString},
      {"null char pointer", Json(static_cast<const char*>(nullptr)), JsonKind::kNull},
      {"utf-16 literal", Json(u"x"), JsonKind::kString},
      {"array", Json::MakeArray(), JsonKind::kArray},
      {"object", Json::MakeObject(), JsonKind::kObject},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.value.Kind(), c.kind) << c.name;
  EXPECT_EQ(static_cast<int>(JsonKind::kObject), 7);
}

TEST(JsonValueTest, Utf16TextIsStoredAsUtf8) {
  EXPECT_EQ(Json(std::u16string_view(u"\u00E9\U0001F600")).StringOr(""),
            "\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(Json("\xC3\xA9").WideStringOr(u"fallback"), u"\u00E9");
  EXPECT_EQ(Json(3).WideStringOr(u"fallback"), u"fallback");
}

TEST(JsonValueTest, IntOr) {
  struct Case {
    const char* name;
    Json value;
    int64_t expected;
  };
  const int64_t fb = -77;
  const Case cases[] = {
      {"signed", Json(int64_t{-12}), -12},
      {"unsigned 2^63 - 1", Json(uint64_t{kInt64Max}), kInt64Max},
      {"unsigned 2^63", Json(kTwoTo63), fb},
      {"2.5 rounds away from zero", Json(2.5), 3},
      {"-2.5 rounds away from zero", Json(-2.5), -3},
      {"2.4999", Json(2.4999), 2},
      {"double rounding above 2^52", Json(4503599627370497.0), 4503599627370498},
      {"-2^63 exactly", Json(-9223372036854775808.0), kInt64Min},
      {"2^63 out of range", Json(9223372036854775808.0), fb},
      {"below -2^63", Json(-9223372036854777856.0), fb},
      {"NaN", Json(kNaN), fb},
      {"infinity", Json(std::numeric_limits<double>::infinity()), fb},
      {"true", Json(true), 1},
      {"false", Json(false), 0},
      {"numeric text", Json("5"), fb},
      {"null", Json(), fb},
      {"array", Json::MakeArray().Append(1), fb},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.value.IntOr(fb), c.expected) << c.name;
}

TEST(JsonValueTest, UnsignedOr) {
  struct Case {
    const char* name;
    Json value;
    uint64_t expected;
  };
  const uint64_t fb = 4242;
  const Case cases[] = {
      {"unsigned max", Json(kUint64Max), kUint64Max},
      {"signed", Json(7), 7},
      {"signed -1", Json(-1), fb},
      {"-0.1", Json(-0.1), fb},
      {"-0.0", Json(-0.0), 0},
      {"1.5", Json(1.5), 2},
      {"largest double below 2^64", Json(18446744073709549568.0), 18446744073709549568u},
      {"2^64", Json(18446744073709551616.0), fb},
      {"NaN", Json(kNaN), fb},
      {"true", Json(true), 1},
      {"text", Json("1"), fb},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.value.UnsignedOr(fb), c.expected) << c.name;
}

TEST(JsonValueTest, BoolOrAndDoubleOr) {
  EXPECT_TRUE(Json(uint64_t{7}).BoolOr(false));
  EXPECT_FALSE(Json(0).BoolOr(true));
  EXPECT_TRUE(Json(true).BoolOr(false));
  EXPECT_FALSE(Json(1.0).BoolOr(false));  // doubles never count as booleans
  EXPECT_TRUE(Json(1.0).BoolOr(true));
  EXPECT_FALSE(Json("true").BoolOr(false));

  EXPECT_EQ(Json(kUint64Max).DoubleOr(0), 1.8446744073709552e19);
  EXPECT_EQ(Json(-3).DoubleOr(0), -3.0);
  EXPECT_EQ(Json(true).DoubleOr(0), 1.0);
  EXPECT_EQ(Json(0.25).DoubleOr(0), 0.25);
  EXPECT_EQ(Json("1.5").DoubleOr(9.5), 9.5);
}

TEST(JsonValueTest, StringOrNeverConvertsOtherKinds) {
  EXPECT_EQ(Json("abc").StringOr("fb"), "abc");
  EXPECT_EQ(Json(12).StringOr("fb"), "fb");
  EXPECT_EQ(Json(true).StringOr("fb"), "fb");
  EXPECT_EQ(Json().StringOr("fb"), "fb");
}

TEST(JsonValueTest, ReadsOfOtherKindsGiveTheSharedValues) {
  const Json array = Json::MakeArray().Append(1).Append(2);
  const Json text("abc");
  const Json* absent = nullptr;
  for (const Json* value : {&array, &text, absent}) {
    EXPECT_EQ(&Json::Member(value, "a"), &Json::NullValue());
    EXPECT_FALSE(Json::Contains(value, "a"));
    EXPECT_EQ(&Json::ObjectItems(value), &Json::EmptyObject());
  }
  EXPECT_EQ(text.Size(), 0u);
  EXPECT_EQ(&text.ArrayItems(), &Json::EmptyArray());
  EXPECT_EQ(&array.Item(2), &Json::NullValue());
  EXPECT_EQ(array.Item(1).IntOr(0), 2);
  EXPECT_EQ(Json::Size(absent), 0u);
  EXPECT_EQ(&Json::ArrayItems(absent), &Json::EmptyArray());
  EXPECT_EQ(&Json::Item(absent, 0), &Json::NullValue());
}

TEST(JsonValueTest, StaticFormsAcceptAnAbsentValue) {
  const Json* absent = nullptr;
  EXPECT_TRUE(Json::BoolOr(absent, true));
  EXPECT_EQ(Json::IntOr(absent, 5), 5);
  EXPECT_EQ(Json::UnsignedOr(absent, 6u), 6u);
  EXPECT_EQ(Json::DoubleOr(absent, 1.5), 1.5);
  EXPECT_EQ(Json::StringOr(absent, "fb"), "fb");
  EXPECT_EQ(Json::WideStringOr(absent, u"fb"), u"fb");

  Json doc = Json::MakeObject().Set("video", Json::MakeObject().Set("width", 1280));
  EXPECT_EQ(Json::Member(&doc, "video").Member("width").IntOr(1920), 1280);
  EXPECT_EQ(Json::Member(&doc, "audio").Member("rate").IntOr(48000), 48000);
  EXPECT_EQ(Json::IntOr(&doc.Member("video").Member("width"), 1920), 1280);
}

TEST(JsonValueTest, ContainsTellsAnAbsentMemberFromANullOne) {
  Json doc = Json::MakeObject().Set("present", Json());
  EXPECT_TRUE(doc.Contains("present"));
  EXPECT_FALSE(doc.Contains("absent"));
  EXPECT_EQ(doc.Member("present").Kind(), JsonKind::kNull);
}

TEST(JsonValueTest, SetTurnsOtherKindsIntoAnObjectAndReplacesMembers) {
  Json value = Json::MakeArray().Append(1).Append(2);
  value.Set("k", 1);
  EXPECT_EQ(value.Kind(), JsonKind::kObject);
  EXPECT_EQ(value.Size(), 1u);

  value.Set("k", "two");
  EXPECT_EQ(value.Size(), 1u);
  EXPECT_EQ(value.Member("k").StringOr(""), "two");

  // The member value is taken before the object changes, so a value can take in a copy of
  // itself.
  value.Set("self", value);
  EXPECT_EQ(value.Member("self").Member("k").StringOr(""), "two");
}

TEST(JsonValueTest, AppendTurnsOtherKindsIntoAnArray) {
  Json value;
  value.Append("a");
  EXPECT_EQ(value.Kind(), JsonKind::kArray);
  EXPECT_EQ(value.Size(), 1u);

  Json object = Json::MakeObject().Set("k", 1);
  object.Append(2).Append(3);
  EXPECT_EQ(object, Json(Json::Array{Json(2), Json(3)}));
}

TEST(JsonValueTest, MembersAreOrderedByUnsignedBytes) {
  Json value;
  value.Set("b", 1).Set("a", 2).Set("B", 3);
  EXPECT_EQ(Keys(value), (std::vector<std::string>{"B", "a", "b"}));

  Json bytes;
  bytes.Set("\xC3\xA9", 1).Set("z", 2).Set("ab", 3).Set("a", 4).Set("", 5);
  bytes.Set(std::string("a\0b", 3), 6).Set("\x7F", 7);
  EXPECT_EQ(Keys(bytes), (std::vector<std::string>{"", "a", std::string("a\0b", 3), "ab", "z",
                                                   "\x7F", "\xC3\xA9"}));
  EXPECT_EQ(bytes.Member(std::string_view("a\0b", 3)).IntOr(0), 6);
}

// Text of a few bytes is kept inside the value and longer text apart from it; both must read,
// copy, move and compare alike, zero bytes included.
TEST(JsonValueTest, TextOnEitherSideOfTheInlineLimit) {
  for (size_t length : {0, 1, 13, 14, 15, 16, 100}) {
    std::string text(length, 'q');
    if (length > 2) text[1] = '\0';
    const Json value(text);
    EXPECT_EQ(value.Kind(), JsonKind::kString) << length;
    EXPECT_EQ(value.StringOr("fb"), text) << length;
    Json copy = value;
    EXPECT_EQ(copy, value) << length;
    const Json moved = std::move(copy);
    EXPECT_EQ(moved.StringOr(""), text) << length;
    EXPECT_NE(value, Json(text + "x")) << length;
    Json holder = Json::MakeObject().Set(text, value);
    holder.Set("later", Json(std::string(length, 'r')));
    EXPECT_EQ(holder.Member(text), value) << length;
  }
}

// A value may take the value of one of its own members: the copy is made before the old
// content goes.
TEST(JsonValueTest, AssigningAPartOfItself) {
  const std::string text = "a text longer than the few bytes kept inline";
  Json doc = Json::MakeObject().Set("inner", Json::MakeObject().Set("text", text));
  doc = doc.Member("inner");
  EXPECT_EQ(doc, Json::MakeObject().Set("text", text));
  Json list = Json::MakeArray().Append(Json::MakeArray().Append(text));
  list = list.Item(0);
  EXPECT_EQ(list, Json::MakeArray().Append(text));
}

TEST(JsonValueTest, CopiesAreDeep) {
  Json original = Json::MakeObject().Set("list", Json::MakeArray().Append("x"));
  Json copy = original;
  copy.Set("list", Json::MakeArray());
  copy.Set("extra", true);
  EXPECT_EQ(original.Size(), 1u);
  EXPECT_EQ(original.Member("list").Item(0).StringOr(""), "x");
  EXPECT_NE(original, copy);
}

TEST(JsonValueTest, EqualityComparesKindAndContent) {
  EXPECT_EQ(Json(1), Json(int64_t{1}));
  EXPECT_NE(Json(1), Json(uint64_t{1}));
  EXPECT_NE(Json(1), Json(1.0));
  EXPECT_EQ(Json(0.0), Json(-0.0));
  EXPECT_EQ(Json::MakeObject().Set("a", 1), Json::MakeObject().Set("a", 1));
  EXPECT_NE(Json::MakeObject().Set("a", 1), Json::MakeObject().Set("b", 1));
  // Empty containers made either way are the same value.
  EXPECT_EQ(Json(Json::Array{}), Json::MakeArray());
  EXPECT_EQ(Json(Json::Object{}), Json::MakeObject());
  EXPECT_NE(Json::MakeArray(), Json::MakeObject());
  EXPECT_EQ(Json::MakeArray().Append(1), Json(Json::Array{Json(1)}));
}

}  // namespace
}  // namespace crl::platform
