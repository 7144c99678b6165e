#include "platform/text/char_class.h"

#include <gtest/gtest.h>

namespace crl::platform {
namespace {

struct CaseMapping {
  char16_t unit;
  char16_t lower;
  char16_t upper;
};

TEST(CharClassTest, MapsCaseOneUnitAtATime) {
  const CaseMapping cases[] = {
      {u'A', u'a', u'A'},
      {u'z', u'z', u'Z'},
      {u'5', u'5', u'5'},
      {u'@', u'@', u'@'},
      {u'\u00C4', u'\u00E4', u'\u00C4'},                       // Latin A with diaeresis
      {u'\u03A3', u'\u03C3', u'\u03A3'},                       // Greek capital sigma
      {u'\u0430', u'\u0430', u'\u0410'},                       // Cyrillic a
      {u'\uFF21', u'\uFF41', u'\uFF21'},                       // full-width A
      {u'\u0130', u'i', u'\u0130'},                            // dotted capital I lowers to plain i
      {u'\u00DF', u'\u00DF', u'\u00DF'},                       // sharp s has no one-unit upper case
      {u'\u4E2D', u'\u4E2D', u'\u4E2D'},                       // no case at all
      {char16_t(0xD83D), char16_t(0xD83D), char16_t(0xD83D)},  // surrogate halves stay
      {char16_t(0xDE00), char16_t(0xDE00), char16_t(0xDE00)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LowerCaseUnit(c.unit), c.lower) << std::hex << int(c.unit);
    EXPECT_EQ(UpperCaseUnit(c.unit), c.upper) << std::hex << int(c.unit);
  }
}

TEST(CharClassTest, LettersAndDigitsIncludeOtherScriptsButNotSurrogates) {
  for (char16_t unit : {u'a', u'Z', u'0', u'9', u'\u00E9', u'\u4E2D', u'\u0661'}) {
    EXPECT_TRUE(IsLetterOrDigitUnit(unit)) << std::hex << int(unit);
  }
  for (char16_t unit :
       {u' ', u'-', u'_', u'\u00A0', u'\u3000', char16_t(0xD800), char16_t(0xDFFF)}) {
    EXPECT_FALSE(IsLetterOrDigitUnit(unit)) << std::hex << int(unit);
  }
}

TEST(CharClassTest, AsciiRulesWithoutTheLocale) {
  const locale_t none = static_cast<locale_t>(0);
  EXPECT_EQ(char_class_detail::LowerCaseUnitIn(none, u'Q'), u'q');
  EXPECT_EQ(char_class_detail::LowerCaseUnitIn(none, u'\u00C4'), u'\u00C4');
  EXPECT_EQ(char_class_detail::UpperCaseUnitIn(none, u'q'), u'Q');
  EXPECT_EQ(char_class_detail::UpperCaseUnitIn(none, u'\u00E4'), u'\u00E4');
  EXPECT_TRUE(char_class_detail::IsLetterOrDigitUnitIn(none, u'7'));
  EXPECT_FALSE(char_class_detail::IsLetterOrDigitUnitIn(none, u'\u00E9'));
}

TEST(CharClassTest, WhiteSpaceIsTheUnicodeTable) {
  const char16_t white[] = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,  0x1680,
                            0x2000, 0x2007, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  for (char16_t unit : white)
    EXPECT_TRUE(IsWhiteSpaceUnit(unit)) << std::hex << int(unit);
  // Format characters and other look-alikes are not white space.
  const char16_t other[] = {0x00,   0x08,   0x0E,   0x1C,   0x1F,   0x21,  0x180E,
                            0x200B, 0x200C, 0x2060, 0xFEFF, 0xD800, 0xFFFF};
  for (char16_t unit : other)
    EXPECT_FALSE(IsWhiteSpaceUnit(unit)) << std::hex << int(unit);
}

}  // namespace
}  // namespace crl::platform

namespace crl::platform {
namespace {

TEST(CharClassTest, CompareNoCaseNeedsEqualLengths) {
  EXPECT_TRUE(CompareNoCase(u"ANTON", u"anton"));
  EXPECT_TRUE(CompareNoCase(u"\u00c9t\u00c9", u"\u00e9t\u00e9"));
  EXPECT_TRUE(CompareNoCase(u"", u""));
  EXPECT_FALSE(CompareNoCase(u"Anton Pro", u"Anton"));
  EXPECT_FALSE(CompareNoCase(u"Anton", u"Anten"));
}

}  // namespace
}  // namespace crl::platform
