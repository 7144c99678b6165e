#include "ui/text_editing/text_words.h"

#include <gtest/gtest.h>

namespace crl::ui {
namespace {

TEST(TextWordsTest, SingleLineBoundaries) {
  struct Case {
    std::u16string text;
    size_t from;
    size_t previous;
    size_t next;
  };
  const Case cases[] = {
      {u"foo, bar", 8, 5, 8},   // from the end back to the b
      {u"foo, bar", 4, 3, 5},   // after the comma: the comma is its own word
      {u"foo, bar", 0, 0, 3},
      {u"foo   ", 6, 0, 6},     // spaces then the word
      {u"a\nb", 2, 2, 3},       // a line feed is not crossed backwards
      {u"a\nb", 1, 0, 1},
      {u"snake_case x", 12, 11, 12},
      {u"\u00e9t\u00e9 ok", 3, 0, 4},  // letters beyond ASCII are word characters
      {u"", 0, 0, 0},
      {u"ab", 99, 0, 2},        // indexes past the end are clamped
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PreviousWordBoundary(c.text, c.from), c.previous) << c.from;
    EXPECT_EQ(NextWordBoundary(c.text, c.from), c.next) << c.from;
  }
}

TEST(TextWordsTest, WordRangeAt) {
  struct Case {
    std::u16string text;
    size_t index;
    std::pair<size_t, size_t> range;
  };
  const Case cases[] = {
      {u"ab  cd", 2, {0, 2}},   // the first space steps back onto the word
      {u"ab  cd", 3, {2, 4}},   // the second selects both spaces
      {u"ab  cd", 6, {4, 6}},   // the end of a text that ends with a word
      {u"ab, cd", 1, {0, 2}},
      {u"a\n  b", 1, {0, 1}},
      {u"a \n b", 2, {1, 4}},   // a separator run on a line feed takes the blanks around it
      {u"", 0, {0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(WordRangeAt(c.text, c.index), c.range) << c.index;
}

TEST(TextWordsTest, MultiLineBoundariesCrossPunctuationAndLines) {
  const std::u16string text = u"one, two\n\nthree";
  EXPECT_EQ(WordStartBefore(text, 15), 10u);
  EXPECT_EQ(WordStartBefore(text, 10), 5u);
  EXPECT_EQ(WordStartBefore(text, 5), 0u);
  EXPECT_EQ(WordStartBefore(text, 0), 0u);
  EXPECT_EQ(WordEndAfter(text, 0), 3u);
  EXPECT_EQ(WordEndAfter(text, 3), 8u);
  EXPECT_EQ(WordEndAfter(text, 8), 15u);
  EXPECT_EQ(WordEndAfter(text, 99), 15u);
}

TEST(TextWordsTest, CodePointsStepOverSurrogatePairs) {
  const std::u16string text = u"a\U0001F600b";  // a, a pair, b
  EXPECT_EQ(NextCodePoint(text, 1), 3u);
  EXPECT_EQ(PreviousCodePoint(text, 3), 1u);
  EXPECT_EQ(PreviousCodePoint(text, 2), 1u);  // inside a pair: one unit
  const std::u16string lone = u"a\xD800";      // an unpaired high surrogate
  EXPECT_EQ(NextCodePoint(lone, 1), 2u);
  EXPECT_EQ(PreviousCodePoint(lone, 2), 1u);
}

TEST(TextWordsTest, PasteFiltersDropControlCharacters) {
  constexpr char16_t kPasted[] = u"a\r\nb\nc\td\0e\x1b\x7f" u"f";
  const std::u16string_view pasted(kPasted, sizeof(kPasted) / sizeof(char16_t) - 1);
  ASSERT_EQ(pasted.size(), 13u);
  EXPECT_EQ(SingleLinePasteText(pasted), u"abcdef");
  EXPECT_EQ(MultiLinePasteText(pasted), u"a\nb\nc\tdef");
}

}  // namespace
}  // namespace crl::ui
