#include "project/transcripts/transcript_retyping.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "project/clips/testing/timeline_units.h"
#include "project/transcripts/transcript_document.h"

namespace rhv::project {
namespace {

using testing::kSecond;

using Timed = std::tuple<std::u16string, std::int64_t, std::int64_t, float, bool>;

std::vector<Timed> Timing(const std::vector<TranscriptWord>& words) {
  std::vector<Timed> out;
  for (const TranscriptWord& w : words)
    out.emplace_back(w.text, w.sourceStart, w.sourceEnd, w.confidence, w.timeInterpolated);
  return out;
}

std::vector<TranscriptWord> Spoken(std::vector<std::u16string> texts) {
  std::vector<TranscriptWord> words;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const auto start = static_cast<std::int64_t>(i) * kSecond;
    words.push_back({start, start + kSecond / 2, texts[i], 0.9f, false});
  }
  return words;
}

TEST(TranscriptRetyping, MatchingIgnoresEdgePunctuationAndAsciiCase) {
  struct Case {
    std::u16string a;
    std::u16string b;
    bool match;
  };
  const Case cases[] = {
      {u"Hello,", u"hello", true},          {u"\u201CQuote\u201D", u"quote", true},
      {u"don't", u"DON'T", true},           {u"e-mail", u"email", false},
      {u"\u00C9t\u00E9", u"\u00E9t\u00E9", false},  // non-ASCII letters keep their case
      {u"...", u"...", true},               {u"...", u"", false},
      {u"?!", u"!?", false},                {u"(a)", u"[A]", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TranscriptTokensMatch(c.a, c.b), c.match)
        << std::string(c.a.begin(), c.a.end()) << " / " << std::string(c.b.begin(), c.b.end());
    EXPECT_EQ(TranscriptMatchKey(c.a) == TranscriptMatchKey(c.b), c.match);
  }
  EXPECT_EQ(TranscriptMatchKey(u"--"), u"--") << "punctuation alone stays whole";
}

TEST(TranscriptRetyping, RetypedTextKeepsOldWordsWholeWhereTheyStand) {
  const std::vector<TranscriptWord> old{{0, 1, u"New York"}, {1, 2, u"city"}, {2, 3, u"New York"}};
  EXPECT_EQ(TokenizeRetypedText(u"  New York city\tNew  York ", old),
            (std::vector<std::u16string>{u"New York", u"city", u"New", u"York"}))
      << "the text spells the last old word with two spaces";
  EXPECT_EQ(TokenizeRetypedText(u"New Yorker", old),
            (std::vector<std::u16string>{u"New", u"Yorker"}));
  EXPECT_EQ(TokenizeRetypedText(u"city New York", old),
            (std::vector<std::u16string>{u"city", u"New York"}));
  EXPECT_TRUE(TokenizeRetypedText(u" \r\n", old).empty());
}

TEST(TranscriptRetyping, RetimingTokensOverWords) {
  const std::vector<TranscriptWord> old = Spoken({u"the", u"quick", u"fox", u"jumps"});
  struct Case {
    const char* name;
    std::vector<std::u16string> tokens;
    std::vector<Timed> expected;
  };
  const std::int64_t s = kSecond;
  const Case cases[] = {
      {"a changed middle word takes the old word's times",
       {u"The", u"slow", u"fox", u"jumps!"},
       {{u"The", 0, s / 2, 0.9f, false},
        {u"slow", s, s + s / 2, 0.0f, true},
        {u"fox", 2 * s, 2 * s + s / 2, 0.9f, false},
        {u"jumps!", 3 * s, 3 * s + s / 2, 0.9f, false}}},
      {"words put between two old words share the pause by length",
       {u"the", u"quick", u"red", u"brown", u"fox", u"jumps"},
       {{u"the", 0, s / 2, 0.9f, false},
        {u"quick", s, s + s / 2, 0.9f, false},
        {u"red", s + s / 2, s + s / 2 + s / 2 * 3 / 8, 0.0f, true},
        {u"brown", s + s / 2 + s / 2 * 3 / 8, 2 * s, 0.0f, true},
        {u"fox", 2 * s, 2 * s + s / 2, 0.9f, false},
        {u"jumps", 3 * s, 3 * s + s / 2, 0.9f, false}}},
      {"removed words drop out", {u"the", u"jumps"},
       {{u"the", 0, s / 2, 0.9f, false}, {u"jumps", 3 * s, 3 * s + s / 2, 0.9f, false}}},
      {"no tokens leave no words", {}, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Timing(RetimeTokensOverWords(old, c.tokens, kMinTranscriptLineLength, 0, 0)), c.expected) << c.name;
}

TEST(TranscriptRetyping, TooLittleRoomGivesEachNewWordTheMinimum) {
  // Two words that touch: three new words between them get 1/30 s each, running past the room.
  const std::vector<TranscriptWord> old{{0, kSecond, u"a"}, {kSecond, 2 * kSecond, u"b"}};
  const std::vector<Timed> got =
      Timing(RetimeTokensOverWords(old, {u"a", u"x", u"y", u"z", u"b"}, kMinTranscriptLineLength, 0, 0));
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(std::get<1>(got[1]), kSecond);
  EXPECT_EQ(std::get<2>(got[1]), kSecond + kMinTranscriptLineLength);
  EXPECT_EQ(std::get<2>(got[3]), kSecond + 3 * kMinTranscriptLineLength);
  EXPECT_EQ(std::get<1>(got[4]), kSecond + 2 * kMinTranscriptLineLength) << "the next word gives way, keeping order";
}

TEST(TranscriptRetyping, TextWithoutOldWordsSharesTheGivenSpan) {
  EXPECT_EQ(Timing(ApplyTextToWords({}, u"one two", kMinTranscriptLineLength, 0, 0)),
            (std::vector<Timed>{{u"one", 0, kMinTranscriptLineLength, 0.0f, true}, {u"two", kMinTranscriptLineLength, 2 * kMinTranscriptLineLength, 0.0f, true}}));
  EXPECT_EQ(Timing(ApplyTextToWords({}, u"solo", kMinTranscriptLineLength, 10, 5)),
            (std::vector<Timed>{{u"solo", 10, 10 + kMinTranscriptLineLength, 0.0f, true}}))
      << "an end before the start counts as the start";
  EXPECT_EQ(Timing(ApplyTextToWords({}, u"ab c", kMinTranscriptLineLength, 0, 2 * kSecond)),
            (std::vector<Timed>{{u"ab", 0, 2 * kSecond * 2 / 3, 0.0f, true},
                                {u"c", 2 * kSecond * 2 / 3, 2 * kSecond, 0.0f, true}}));
}

TEST(TranscriptRetyping, SpreadingTokens) {
  const std::vector<std::u16string> tokens{u"aa", u"b", u"", u"cccc"};
  struct Case {
    const char* name;
    std::size_t from;
    std::size_t to;
    std::int64_t start;
    std::int64_t end;
    std::int64_t min;
    std::vector<std::pair<std::int64_t, std::int64_t>> expected;
  };
  const Case cases[] = {
      {"one token takes the span", 1, 2, 5, 9, 3, {{5, 9}}},
      {"one token on an empty span takes the minimum", 1, 2, 5, 5, 3, {{5, 8}}},
      {"by length", 0, 2, 0, 30, 1, {{0, 20}, {20, 30}}},
      {"no length: equal shares of the minimum", 2, 3, 0, 0, 4, {{0, 4}}},
      {"room for every minimum", 0, 4, 0, 14, 2, {{0, 4}, {4, 6}, {6, 8}, {8, 14}}},
      {"too little room", 0, 4, 0, 7, 2, {{0, 2}, {2, 4}, {4, 6}, {6, 8}}},
      {"an end before the start", 0, 2, 10, 0, 1, {{10, 11}, {11, 12}}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<std::int64_t, std::int64_t>> got;
    for (const TranscriptWord& w : SpreadTokensOverSpan(tokens, c.from, c.to, c.start, c.end, c.min))
      got.emplace_back(w.sourceStart, w.sourceEnd);
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

// The longest common subsequence of the remainders, by trying both choices everywhere.
std::size_t BruteLcs(const std::vector<std::u16string>& a, std::size_t i,
                     const std::vector<std::u16string>& b, std::size_t j) {
  if (i == a.size() || j == b.size()) return 0;
  if (a[i] == b[j]) return 1 + BruteLcs(a, i + 1, b, j + 1);
  return std::max(BruteLcs(a, i + 1, b, j), BruteLcs(a, i, b, j + 1));
}

TEST(TranscriptRetyping, AlignmentAgreesWithABruteForceSubsequenceUnderItsTieRule) {
  std::mt19937 random(77);
  const std::vector<std::u16string> alphabet{u"a", u"b", u"c", u""};
  for (int round = 0; round < 500; ++round) {
    std::vector<std::u16string> a(random() % 8);
    std::vector<std::u16string> b(random() % 8);
    for (auto& key : a)
      key = alphabet[random() % alphabet.size()];
    for (auto& key : b)
      key = alphabet[random() % alphabet.size()];
    std::vector<std::pair<std::size_t, std::size_t>> expected;
    for (std::size_t i = 0, j = 0; i < a.size() && j < b.size();) {
      if (a[i] == b[j]) {
        expected.emplace_back(i + 10, j + 20);
        ++i;
        ++j;
      } else if (BruteLcs(a, i + 1, b, j) < BruteLcs(a, i, b, j + 1)) {
        ++j;
      } else {
        ++i;
      }
    }
    const auto got = AlignTokenSequences(a, b, 10, 20);
    EXPECT_EQ(got, expected) << "round " << round;
    EXPECT_EQ(got.size(), BruteLcs(a, 0, b, 0)) << "round " << round;
  }
}

}  // namespace
}  // namespace rhv::project
