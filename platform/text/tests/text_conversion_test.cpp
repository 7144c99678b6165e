#include "platform/text/text_conversion.h"

#include <gtest/gtest.h>

namespace crl::platform {
namespace {

std::string Bytes(std::initializer_list<unsigned char> bytes) {
  return std::string(bytes.begin(), bytes.end());
}

struct WidenCase {
  const char* name;
  std::string utf8;
  std::u16string expected;
};

TEST(WidenTextTest, DecodesAndReplacesUnitByUnit) {
  const char16_t r = 0xFFFD;
  const WidenCase cases[] = {
      {"empty", "", u""},
      {"two-byte", Bytes({0xC3, 0xA9}), u"\u00E9"},
      {"four-byte pair", Bytes({0xF0, 0x9F, 0x98, 0x80}), u"\U0001F600"},
      {"overlong NUL", Bytes({0xC0, 0x80}), {r, r}},
      {"encoded surrogate", Bytes({0xED, 0xA0, 0x80}), {r, r, r}},
      {"truncated three-byte", Bytes({0xE2, 0x82}), {r, r}},
      {"beyond U+10FFFF", Bytes({0xF4, 0x90, 0x80, 0x80}), {r, r, r, r}},
      {"bad byte between letters", Bytes({'A', 0xFF, 'B'}), {u'A', r, u'B'}},
      {"embedded NUL", Bytes({'a', 0x00, 'b'}), std::u16string(u"a\0b", 3)},
      {"lead then ASCII", Bytes({0xE2, 'x'}), {r, u'x'}},
      {"highest scalar", Bytes({0xF4, 0x8F, 0xBF, 0xBF}), u"\U0010FFFF"},
      {"last before surrogates", Bytes({0xED, 0x9F, 0xBF}), u"\uD7FF"},
      {"F8 lead", Bytes({0xF8, 0x88, 0x80, 0x80, 0x80}), {r, r, r, r, r}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WidenText(c.utf8), c.expected) << c.name;
  }
}

struct NarrowCase {
  const char* name;
  std::u16string utf16;
  std::string expected;
};

TEST(NarrowTextTest, EncodesAndReplacesLoneSurrogates) {
  const std::string r = Bytes({0xEF, 0xBF, 0xBD});
  const NarrowCase cases[] = {
      {"empty", u"", ""},
      {"pair", u"\U0001F600", Bytes({0xF0, 0x9F, 0x98, 0x80})},
      {"high then letter keeps the letter", {char16_t(0xD800), u'A'}, r + "A"},
      {"low alone", {char16_t(0xDC00)}, r},
      {"high at the end", {u'x', char16_t(0xD800)}, "x" + r},
      {"two highs then low",
       {char16_t(0xD83D), char16_t(0xD83D), char16_t(0xDE00)},
       r + Bytes({0xF0, 0x9F, 0x98, 0x80})},
      {"NUL unit", std::u16string(1, u'\0'), std::string(1, '\0')},
      {"two and three bytes", u"\u00E9\u20AC", Bytes({0xC3, 0xA9, 0xE2, 0x82, 0xAC})},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NarrowText(c.utf16), c.expected) << c.name;
  }
}

TEST(TextConversionTest, ValidTextRoundTripsBothWays) {
  const std::string utf8 =
      "plain ASCII, caf\xC3\xA9, \xE2\x82\xAC, \xF0\x9F\x98\x80 and \xF4\x8F\xBF\xBF";
  EXPECT_EQ(NarrowText(WidenText(utf8)), utf8);
  const std::u16string utf16 = u"Gr\u00FC\u00DFe \u65E5\u672C \U0001F3AC";
  EXPECT_EQ(WidenText(NarrowText(utf16)), utf16);
}

TEST(TextConversionTest, EveryScalarValueRoundTrips) {
  std::u16string all;
  for (char32_t cp = 1; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    if (cp <= 0xFFFF) {
      all.push_back(static_cast<char16_t>(cp));
    } else {
      all.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      all.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    }
  }
  EXPECT_EQ(WidenText(NarrowText(all)), all);
}

TEST(TextConversionTest, InvalidPartsDoNotRoundTrip) {
  const std::string bad = Bytes({'a', 0xC0, 0x80});
  const std::string back = NarrowText(WidenText(bad));
  EXPECT_NE(back, bad);
  EXPECT_EQ(back, "a" + Bytes({0xEF, 0xBF, 0xBD, 0xEF, 0xBF, 0xBD}));
}

}  // namespace
}  // namespace crl::platform
