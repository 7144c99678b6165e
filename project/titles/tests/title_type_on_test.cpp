#include "project/titles/title_type_on.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "project/titles/title_text.h"
#include "platform/testing/int64_range.h"

namespace rhv::project {
namespace {

using crl::platform::testing::kMax;
using crl::platform::testing::kMin;

TitleAnimation TypeOn(TitleUnit unit, int64_t begin, int64_t end) {
  TitleAnimation animation;
  animation.enabled = true;
  animation.preset = TitleAnimationType::TypeOn;
  animation.unit = unit;
  animation.begin = begin;
  animation.end = end;
  return animation;
}

TEST(TitleTypeOnTest, WordsAppearWithTheirSpacing) {
  const std::u16string text = u"one two three four";
  const TitleAnimation animation = TypeOn(TitleUnit::Word, 1000, 2000);
  struct Case {
    int64_t t;
    std::u16string visible;
  };
  const Case cases[] = {
      {kMin, u""},     {1000, u""},         {1001, u"one "},
      {1250, u"one "}, {1251, u"one two "}, {1750, u"one two three "},
      {1751, text},    {2000, text},        {kMax, text},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TypeOnVisibleText(text, animation, c.t, 5000), c.visible) << c.t;
  }
}

TEST(TitleTypeOnTest, CharactersNeverSplitASurrogatePair) {
  const std::u16string text = u"a\U0001F600b";
  const TitleAnimation animation = TypeOn(TitleUnit::Character, 0, 300);
  EXPECT_EQ(TypeOnVisibleText(text, animation, 1, 300), u"a");
  EXPECT_EQ(TypeOnVisibleText(text, animation, 101, 300), u"a\U0001F600");
  EXPECT_EQ(TypeOnVisibleText(text, animation, 201, 300), text);
}

TEST(TitleTypeOnTest, LinesAppearWithTheirLineFeeds) {
  const TitleAnimation animation = TypeOn(TitleUnit::Line, 0, 100);
  EXPECT_EQ(TypeOnVisibleText(u"first\nsecond\n", animation, 50, 100), u"first\n");
  EXPECT_EQ(TypeOnVisibleText(u"first\nsecond\n", animation, 51, 100), u"first\nsecond\n");
}

TEST(TitleTypeOnTest, OtherAnimationsShowEverything) {
  TitleAnimation animation = TypeOn(TitleUnit::Word, 0, 1000);
  animation.enabled = false;
  EXPECT_EQ(TypeOnVisibleText(u"a b", animation, 10, 1000), u"a b");
  animation.enabled = true;
  animation.preset = TitleAnimationType::Pop;
  EXPECT_EQ(TypeOnVisibleText(u"a b", animation, 10, 1000), u"a b");
  animation.preset = TitleAnimationType::TypeOn;
  EXPECT_EQ(TypeOnVisibleText(u"", animation, 10, 1000), u"");
}

TEST(TitleTypeOnTest, SpanFollowsTheClipAndExtremeTicks) {
  // Without an end the run lasts the clip, so a retrimmed clip types on over its new length.
  TitleAnimation animation = TypeOn(TitleUnit::Word, 0, 0);
  EXPECT_EQ(TypeOnVisibleText(u"a b c d", animation, 500, 1000), u"a b ");
  EXPECT_EQ(TypeOnVisibleText(u"a b c d", animation, 500, 2000), u"a ");
  // The whole tick range: halfway is t = 0.
  animation = TypeOn(TitleUnit::Word, kMin, kMax);
  EXPECT_EQ(TypeOnVisibleText(u"a b c d", animation, 0, 0), u"a b ");
  EXPECT_EQ(TypeOnVisibleText(u"a b c d", animation, kMin + 1, 0), u"a ");
  EXPECT_EQ(TypeOnVisibleText(u"a b c d", animation, kMax - 1, 0), u"a b c d");
  animation = TypeOn(TitleUnit::Word, kMax, 0);
  EXPECT_EQ(TypeOnVisibleText(u"a b", animation, kMax - 1, 0), u"");
  EXPECT_EQ(TypeOnVisibleText(u"a b", animation, kMax, 0), u"a b");
}

TEST(TitleTypeOnTest, HugeTextTypesOnByCharacters) {
  const std::u16string text(1000000, u'x');
  const TitleAnimation animation = TypeOn(TitleUnit::Character, 0, 1000);
  EXPECT_EQ(TypeOnVisibleText(text, animation, 500, 1000).size(), 500000u);
}

TEST(TitleTypeOnTest, VisibleTextUsesTheTitlesOwnTextAndAnimation) {
  TitleText title;
  title.text = u"hello world";
  EXPECT_EQ(title.VisibleText(0, 1000), u"hello world");
  title.animation = TypeOn(TitleUnit::Word, 0, 1000);
  EXPECT_EQ(title.VisibleText(1, 1000), u"hello ");
}

}  // namespace
}  // namespace rhv::project
