#include "project/titles/title_text_units.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rhv::project {
namespace {

using Units = std::vector<TitleTextUnit>;

struct SplitCase {
  std::u16string text;
  TitleUnit unit;
  Units expected;
};

TEST(TitleTextUnitsTest, SplitsByCharacterWordAndLine) {
  const SplitCase cases[] = {
      {u"", TitleUnit::Character, {}},
      {u"", TitleUnit::Word, {}},
      {u"", TitleUnit::Line, {}},
      {u"a  b", TitleUnit::Word, {{0, 3}, {3, 4}}},
      {u"  a", TitleUnit::Word, {{0, 2}, {2, 3}}},
      {u"abc\n\ndef", TitleUnit::Line, {{0, 4}, {4, 5}, {5, 8}}},
      {u"abc\n\ndef", TitleUnit::Word, {{0, 4}, {4, 5}, {5, 8}}},
      {u"a\n", TitleUnit::Line, {{0, 2}}},
      {u"\n", TitleUnit::Line, {{0, 1}}},
      {u"\n\n", TitleUnit::Line, {{0, 1}, {1, 2}}},
      {u"a\tb \n c", TitleUnit::Word, {{0, 2}, {2, 5}, {5, 6}, {6, 7}}},
      // A carriage return is whitespace, not a line end.
      {u"a\r\nb", TitleUnit::Word, {{0, 3}, {3, 4}}},
      {u"a\rb", TitleUnit::Line, {{0, 3}}},
      // No-break spaces separate words like any other white space.
      {u"a\u00A0b", TitleUnit::Word, {{0, 2}, {2, 3}}},
      // Any unit number other than character and line splits by words.
      {u"a b", static_cast<TitleUnit>(9), {{0, 2}, {2, 3}}},
      {u"a b", static_cast<TitleUnit>(-1), {{0, 2}, {2, 3}}},
      // A surrogate pair is one character; a lone surrogate is a unit of its own.
      {u"\U0001F600", TitleUnit::Character, {{0, 2}}},
      {u"x\U0001F600y", TitleUnit::Character, {{0, 1}, {1, 3}, {3, 4}}},
      {std::u16string(u"a\xD83D"), TitleUnit::Character, {{0, 1}, {1, 2}}},
      {std::u16string(u"\xDE00\xD83D"), TitleUnit::Character, {{0, 1}, {1, 2}}},
      // A combining mark counts as a character of its own.
      {u"e\u0301", TitleUnit::Character, {{0, 1}, {1, 2}}},
      // Words keep surrogate pairs and combining marks together.
      {u"\U0001F600\U0001F600 e\u0301", TitleUnit::Word, {{0, 5}, {5, 7}}},
  };
  for (const SplitCase& c : cases) {
    EXPECT_EQ(SplitTitleUnits(c.text, c.unit), c.expected)
        << "unit " << static_cast<int>(c.unit) << ", length " << c.text.size();
  }
}

TEST(TitleTextUnitsTest, UnitsCoverHugeTextsContiguously) {
  std::u16string text;
  for (int i = 0; i < 100000; ++i) {
    text += u"word \U0001F600\n";
  }
  for (TitleUnit unit : {TitleUnit::Character, TitleUnit::Word, TitleUnit::Line}) {
    const Units units = SplitTitleUnits(text, unit);
    ASSERT_FALSE(units.empty());
    uint64_t expectedBegin = 0;
    bool contiguous = true;
    for (const TitleTextUnit& range : units) {
      contiguous = contiguous && range.begin == expectedBegin && range.end > range.begin;
      expectedBegin = range.end;
    }
    EXPECT_TRUE(contiguous);
    EXPECT_EQ(expectedBegin, text.size());
  }
  EXPECT_EQ(SplitTitleUnits(text, TitleUnit::Line).size(), 100000u);
  EXPECT_EQ(SplitTitleUnits(text, TitleUnit::Word).size(), 200000u);
}

TEST(TitleTextUnitsTest, UnitTextsAreTheUnitsSubstrings) {
  EXPECT_EQ(TitleUnitTexts(u"one two\nthree", TitleUnit::Word),
            (std::vector<std::u16string>{u"one ", u"two\n", u"three"}));
  EXPECT_TRUE(TitleUnitTexts(u"", TitleUnit::Line).empty());
}

TEST(TitleTextUnitsTest, FindsWholeWordsInAnyCase) {
  struct Case {
    std::u16string text;
    std::u16string match;
    Units expected;
  };
  const Case cases[] = {
      {u"say hello, Hello and HELLO", u" hello ", {{11, 16}, {21, 26}}},
      {u"hello\nhello", u"hello", {{0, 5}, {6, 11}}},
      {u"  hello  ", u"hello", {{2, 7}}},
      {u"say hello", u"say hello", {}},
      {u"say hello", u"", {}},
      {u"say hello", u"   ", {}},
      {u"hi", u"hello", {}},
      {u"hi", u" hi ", {}},
      {u"ÉCOLE école", u"école", {{0, 5}, {6, 11}}},
      {u"ΟΔΟΣ οδος", u"οδοσ", {{0, 4}, {5, 9}}},
      {u"МИР мир", u"мир", {{0, 3}, {4, 7}}},
      {u"ЁЖ", u"ёж", {{0, 2}}},
      {u"ŁÓDŹ", u"łódź", {{0, 4}}},
      // Other scripts compare exactly.
      {u"ǄA", u"ǆa", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindTitleWordMatches(c.text, c.match), c.expected) << c.text.size();
  }
}

TEST(TitleTextUnitsTest, FoldsTheListedCapitals) {
  const std::pair<char16_t, char16_t> cases[] = {
      {u'A', u'a'},           {u'Z', u'z'},           {u'@', u'@'},
      {u'[', u'['},           {u'a', u'a'},           {u'\u00C0', u'\u00E0'},
      {u'\u00DE', u'\u00FE'}, {u'\u00D7', u'\u00D7'}, {u'\u00DF', u'\u00DF'},
      {u'\u0100', u'\u0101'}, {u'\u0101', u'\u0101'}, {u'\u0138', u'\u0138'},
      {u'\u0139', u'\u013A'}, {u'\u013A', u'\u013A'}, {u'\u0149', u'\u0149'},
      {u'\u014A', u'\u014B'}, {u'\u0178', u'\u0178'}, {u'\u0179', u'\u017A'},
      {u'\u017D', u'\u017E'}, {u'\u0391', u'\u03B1'}, {u'\u03A2', u'\u03A2'},
      {u'\u03A3', u'\u03C3'}, {u'\u03C2', u'\u03C3'}, {u'\u03AB', u'\u03CB'},
      {u'\u0400', u'\u0450'}, {u'\u040F', u'\u045F'}, {u'\u0410', u'\u0430'},
      {u'\u042F', u'\u044F'}, {u'\u0430', u'\u0430'}, {u'\xD83D', u'\xD83D'},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(FoldTitleChar(in), out) << std::hex << static_cast<int>(in);
  }
  EXPECT_TRUE(TitleTextEqualsFolded(u"ΣΟΦΟΣ", u"σοφος"));
  EXPECT_FALSE(TitleTextEqualsFolded(u"ab", u"abc"));
}

TEST(TitleTextUnitsTest, TrimsUnicodeWhiteSpace) {
  EXPECT_EQ(TrimTitleWhitespace(u" \t\r\n\u00A0\u3000 a b \u2003\n"), u"a b");
  EXPECT_EQ(TrimTitleWhitespace(u"  "), u"");
  EXPECT_EQ(TrimTitleWhitespace(u""), u"");
}

}  // namespace
}  // namespace rhv::project
