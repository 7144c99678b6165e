#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "project/sequences/effective_transcript_rules.h"

namespace rhv::project {
namespace {

using Texts = std::vector<std::u16string_view>;

TEST(EffectiveTranscriptRulesTest, TheSequencesOwnRulesWin) {
  Sequence sequence;
  TranscriptRules own;
  own.charsPerLine = 30;
  own.maxLines = 1;
  own.charsPerSecond = 12.5;
  sequence.Detach().readingRules = own;
  EXPECT_EQ(EffectiveTranscriptRules(sequence, Transcript{}), own);
}

TEST(EffectiveTranscriptRulesTest, WithoutOwnRulesTheDefaultsApply) {
  EXPECT_EQ(EffectiveTranscriptRules(Sequence(), Transcript{}), TranscriptRules{});
}

TEST(EffectiveTranscriptRulesTest, WithoutOwnRulesTheTranscriptsWordsDecide) {
  Transcript japanese;
  japanese.words = {{0, 10, u"\u3053\u3093"}, {10, 20, u"\u306B\u3061\u306F"}};
  const TranscriptRules rules = EffectiveTranscriptRules(Sequence(), japanese);
  EXPECT_EQ(rules.charsPerLine, 16);
  EXPECT_EQ(rules.charsPerSecond, 8.0);
}

TEST(EffectiveTranscriptRulesTest, DenseScripts) {
  const struct {
    const char* name;
    Texts words;
    bool dense;
  } cases[] = {
      {"no words", {}, false},
      {"only empty words", {u"", u""}, false},
      {"latin", {u"hello", u"world"}, false},
      {"hiragana", {u"\u3053\u3093\u306B\u3061\u306F"}, true},
      {"katakana at the range end", {u"\u30FF"}, true},
      {"CJK ideographs", {u"\u4F60\u597D"}, true},
      {"extension A", {u"\u3400"}, true},
      {"hangul", {u"\uC548\uB155"}, true},
      {"hangul at the range end", {u"\uD7AF"}, true},
      {"exactly half", {u"ab", u"\u4F60\u597D"}, true},
      {"just under half", {u"abc", u"\u4F60\u597D"}, false},
      {"below the ranges", {u"\u303F"}, false},
      {"between the ranges", {u"\uA000"}, false},
      {"past hangul", {u"\uD7B0"}, false},
      // An emoji is one character of two code units, and not a dense one.
      {"surrogate pair counts once", {u"\U0001F600", u"\u4F60"}, true},
      {"two pairs outweigh one", {u"\U0001F600\U0001F600", u"\u4F60"}, false},
  };
  for (const auto& c : cases) {
    const TranscriptRules rules = DefaultTranscriptRulesForWords(c.words);
    TranscriptRules expected;
    if (c.dense) {
      expected.charsPerLine = 16;
      expected.charsPerSecond = 8.0;
    }
    EXPECT_EQ(rules, expected) << c.name;
  }
}

}  // namespace
}  // namespace rhv::project
