#include "platform/search/search_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/text/text_conversion.h"

namespace crl::platform {
namespace {

std::string Show(std::u16string_view text) {
  return NarrowText(text);
}

TEST(SearchTextTest, LowerCaseKeepsEveryUnit) {
  EXPECT_EQ(LowerCaseText(u"Ripple DELETE \u00C4\u03A3"), u"ripple delete \u00E4\u03C3");
  const std::u16string pair = u"A\U0001F600B";
  EXPECT_EQ(LowerCaseText(pair), u"a\U0001F600b");
}

TEST(SearchTextTest, NormalizeCollapsesAndTrimsWhiteSpace) {
  const struct {
    std::u16string_view text;
    std::u16string_view expected;
  } cases[] = {
      {u" \t Cut\t \t CLIP  \t", u"cut clip"},
      {u"\u00A0Split\u3000\u2003Here\u00A0", u"split here"},
      {u"", u""},
      {u" \t\r\n ", u""},
      {u"one", u"one"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NormalizeSearchText(c.text), c.expected) << Show(c.text);
}

struct ScoreCase {
  std::u16string_view query;
  std::u16string_view candidate;
  int expected;
};

TEST(FuzzyMatchScoreTest, WorkedScores) {
  const ScoreCase cases[] = {
      {u"cut", u"cut clip", 99995},
      {u"cut", u"clip cut", 99980},
      {u"rd", u"ripple delete", 65},
      {u"", u"anything", 1},
      {u"", u"", 1},
      {u"abc", u"ab", -1},
      {u"xyz", u"ripple delete", -1},
      // Adjacent matches earn 5 more per preceding match: a at 0 (35), b (17 + 5), then a
      // gap, c (17): 74 - (4 - 3) / 2 - 0.
      {u"abc", u"abxc", 74},
      // Matching is exact: callers normalise both sides first.
      {u"cut", u"Cut", -1},
      // The first occurrence counts, also where it overlaps an earlier partial one.
      {u"aab", u"aaab", 3 - 3 - 4 + 100000},
      {u"abab", u"abacabab", 4 - 12 - 8 + 100000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FuzzyMatchScore(c.query, c.candidate), c.expected)
        << Show(c.query) << " in " << Show(c.candidate);
  }
}

TEST(FuzzyMatchScoreTest, ScatteredMatchMustStayWithinItsSpan) {
  // Q = 2 allows a span of 3 * 2 + 8 = 14 units.
  const std::u16string within = u"a" + std::u16string(12, u'x') + u"b";  // span 14
  const std::u16string beyond = u"a" + std::u16string(13, u'x') + u"b";  // span 15
  EXPECT_GT(FuzzyMatchScore(u"ab", within), 0);
  EXPECT_EQ(FuzzyMatchScore(u"ab", beyond), -1);
  EXPECT_GT(FuzzyMatchScoreFolded(u"ab", within), 0);
  EXPECT_EQ(FuzzyMatchScoreFolded(u"ab", beyond), -1);
}

TEST(FuzzyMatchScoreTest, SubstringOutscoresScatteredMatches) {
  EXPECT_GT(FuzzyMatchScore(u"del", u"a long command name that ends in delete"),
            FuzzyMatchScore(u"del", u"d-e-l"));
}

TEST(FuzzyMatchScoreTest, WordStartsIncludeUnicodeSpacesAboveAscii) {
  // "d" after a no-break space is a word start (35); after a vertical tab it is not (17).
  EXPECT_EQ(FuzzyMatchScore(u"rd", u"ripple\u00A0delete"), 65);
  EXPECT_EQ(FuzzyMatchScore(u"rd", u"ripple\vdelete"), 47);
  EXPECT_EQ(FuzzyMatchScore(u"rd", u"ripple_delete"), 65);
}

TEST(FuzzyMatchScoreFoldedTest, WorkedScores) {
  const ScoreCase cases[] = {
      // The subsequence a..b completes before the contiguous "ab" is reached.
      {u"ab", u"AXB AB", 50},
      {u"cut", u"CUT CLIP", 99995},
      {u"cut", u"Clip Cut", 99980},
      {u"rd", u"Ripple Delete", 65},
      {u"\u00E4", u"\u00C4rger", 99996},
      {u"", u"", 1},
      {u"a", u"", -1},
      {u"abc", u"ab", -1},
      // A failed partial match is not rewound: "aab" in "aaab" scores as a subsequence.
      {u"aab", u"aaab", 35 + 22 + 17 - 0 - 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FuzzyMatchScoreFolded(c.query, c.candidate), c.expected)
        << Show(c.query) << " in " << Show(c.candidate);
  }
}

// The lists drop negative scores: a candidate that holds the query must not be dropped because
// a scattered match completed before the occurrence and scored below zero.
TEST(FuzzyMatchScoreFoldedTest, OccurrenceBehindAPoorScatteredMatchStillMatches) {
  const std::u16string x20(20, u'x');
  const std::u16string x200(200, u'x');
  const struct {
    std::u16string_view query;
    std::u16string candidate;
    int expected;
  } cases[] = {
      // a..B spans 22 units, more than 3 * 2 + 8; "AB" stands at 23 of 25.
      {u"ab", u"A" + x20 + u"B AB", 100000 + 2 - 3 * 23 - 25},
      // A scattered match within the span in a long candidate scores 70 - 203 / 2.
      {u"ab", u"a b" + x200 + u"ab", 100000 + 2 - 3 * 203 - 205},
      // The occurrence overlaps a failed partial match, which the contiguous matcher misses.
      {u"aab", u"a" + std::u16string(30, u'x') + u"AAAB", 100000 + 3 - 3 * 32 - 35},
      // Without an occurrence the scattered result stands.
      {u"ab", u"A" + x20 + u"B", -1},
      {u"ab", u"a b" + x200, 70 - 201 / 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FuzzyMatchScoreFolded(c.query, c.candidate), c.expected)
        << Show(c.query) << " in " << Show(c.candidate);
    // The exact score agrees on the lower-cased candidate.
    if (c.expected > 0) {
      EXPECT_EQ(FuzzyMatchScore(c.query, LowerCaseText(c.candidate)), c.expected)
          << Show(c.query) << " in " << Show(c.candidate);
    }
  }
}

TEST(FuzzyMatchScoreTest, HugeTextsGiveFiniteScores) {
  const std::u16string huge(3'000'000, u'a');
  const std::u16string query(100'000, u'a');
  // A substring at the start of a very long candidate: 100000 - 3000000 + 100000.
  EXPECT_EQ(FuzzyMatchScore(query, huge), -2'800'000);
  EXPECT_EQ(FuzzyMatchScoreFolded(query, huge), -2'800'000);
  // A run of 40,000 adjacent matches that is not a substring (a "b" interrupts it) earns
  // about 5 * 40000^2 / 2 points: more than an int holds, so the score saturates.
  const std::u16string run_query = std::u16string(40'000, u'a') + u"c";
  const std::u16string run_candidate = std::u16string(40'000, u'a') + u"bc";
  EXPECT_EQ(FuzzyMatchScore(run_query, run_candidate), std::numeric_limits<int>::max());
  EXPECT_EQ(FuzzyMatchScoreFolded(run_query, run_candidate), std::numeric_limits<int>::max());
}

TEST(SearchCharMaskTest, LettersAndDigits) {
  EXPECT_EQ(SearchCharMask(u""), 0u);
  EXPECT_EQ(SearchCharMask(u"aZ09 -_!"), (1ull << 0) | (1ull << 25) | (1ull << 26) | (1ull << 35));
  EXPECT_EQ(SearchCharMask(u"ABC"), SearchCharMask(u"abc"));
  // The Kelvin sign folds to k; other letters set no bit.
  EXPECT_EQ(SearchCharMask(u"\u212A\u00E9\u4E2D"), 1ull << 10);
  // A query whose bits the candidate lacks cannot match.
  const std::uint64_t query = SearchCharMask(u"rd2");
  EXPECT_NE(query & ~SearchCharMask(u"ripple delete"), 0u);
  EXPECT_EQ(query & ~SearchCharMask(u"Ripple Delete 2"), 0u);
}

TEST(SearchTextTest, ParseBoolTextIsExact) {
  EXPECT_EQ(ParseBoolText(u"true"), true);
  EXPECT_EQ(ParseBoolText(u"yes"), true);
  EXPECT_EQ(ParseBoolText(u"1"), true);
  EXPECT_EQ(ParseBoolText(u"false"), false);
  EXPECT_EQ(ParseBoolText(u"no"), false);
  EXPECT_EQ(ParseBoolText(u"0"), false);
  for (auto text : {u"Yes", u"", u" yes", u"2", u"on"}) {
    EXPECT_EQ(ParseBoolText(text), std::nullopt) << Show(text);
  }
}

TEST(SearchTextTest, ParseByteSize) {
  const struct {
    std::u16string_view text;
    std::optional<std::uint64_t> expected;
  } cases[] = {
      {u"1.5mb", 1572864},
      {u"10", 10},
      {u"10kb", 10240},
      {u"10K", 10240},
      {u"2GB", 2147483648u},
      {u"7b", 7},
      {u"  3m", 3145728},
      {u"\u00A012", 12},
      {u"0.9", 0},
      {u"1e3", 1000},
      {u"-0", 0},
      {u"17179869183gb", 18446744072635809792u},  // 2^64 - 2^30, the last gigabyte below 2^64
      {u"-1k", std::nullopt},
      {u"10 kb", std::nullopt},
      {u"5tb", std::nullopt},
      {u"", std::nullopt},
      {u"kb", std::nullopt},
      {u"inf", std::nullopt},
      {u"nan", std::nullopt},
      {u"1e400", std::nullopt},
      {u"16gb\u00A0", std::nullopt},
      {u"17179869184gb", std::nullopt},  // exactly 2^64: one past the largest count
      {u"1e30", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ParseByteSize(std::u16string(c.text)), c.expected) << Show(c.text);
}

TEST(SearchTextTest, ParseSecondsText) {
  const struct {
    std::u16string_view text;
    std::optional<double> expected;
  } cases[] = {
      {u"1500ms", 1.5},
      {u"2min", 120.0},
      {u"2M", 120.0},
      {u"-2s", -2.0},
      {u"0.25", 0.25},
      {u" 4S", 4.0},
      {u"3h", std::nullopt},
      {u"", std::nullopt},
      {u"s", std::nullopt},
      {u"2 min", std::nullopt},
      // Not a duration anyone typed on purpose, and no filter can compare against them.
      {u"nan", std::nullopt},
      {u"NaN", std::nullopt},
      {u"-nan(1)s", std::nullopt},
      {u"inf", std::nullopt},
      {u"-infinity", std::nullopt},
      {u"infms", std::nullopt},
      {u"1e308min", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseSecondsText(std::u16string(c.text)), c.expected) << Show(c.text);
  }
}

struct ExpectedTerm {
  std::u16string_view text;
  bool hasKey;
  std::u16string_view key;
  std::u16string_view value;
};

void ExpectTerms(std::u16string_view query, std::initializer_list<ExpectedTerm> expected) {
  const auto terms = SplitSearchTerms(query);
  ASSERT_EQ(terms.size(), expected.size()) << Show(query);
  std::size_t i = 0;
  for (const auto& e : expected) {
    EXPECT_EQ(terms[i].text, e.text) << Show(query) << " term " << i;
    EXPECT_EQ(terms[i].hasKey, e.hasKey) << Show(query) << " term " << i;
    EXPECT_EQ(terms[i].key, e.key) << Show(query) << " term " << i;
    EXPECT_EQ(terms[i].value, e.value) << Show(query) << " term " << i;
    ++i;
  }
}

TEST(SplitSearchTermsTest, KeysValuesAndQuotes) {
  ExpectTerms(u"Tag:\"Hip Hop\" size:10mb",
              {{u"tag:hip hop", true, u"tag", u"hip hop"}, {u"size:10mb", true, u"size", u"10mb"}});
  ExpectTerms(u":foo", {{u":foo", false, u"", u""}});
  ExpectTerms(u"a:b:c", {{u"a:b:c", true, u"a", u"b:c"}});
  ExpectTerms(u"key:", {{u"key:", true, u"key", u""}});
  ExpectTerms(u"\"say \\\"hi\\\"\"", {{u"say \"hi\"", false, u"", u""}});
  ExpectTerms(u"\"\"", {});
  ExpectTerms(u"", {});
  ExpectTerms(u" \t\u3000 ", {});
  ExpectTerms(u"  drums \t\u00A0loop  ", {{u"drums", false, u"", u""}, {u"loop", false, u"", u""}});
  // Outside quotes a backslash is an ordinary character.
  ExpectTerms(u"a\\b", {{u"a\\b", false, u"", u""}});
  // An unterminated quote runs to the end; a final pending escape keeps its backslash.
  ExpectTerms(u"\"open ended\\", {{u"open ended\\", false, u"", u""}});
}

}  // namespace
}  // namespace crl::platform
