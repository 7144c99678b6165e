#include "project/transcripts/transcript_lines.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/time/rational.h"

namespace rhv::project {
namespace {


// Words of `letters` letters each, `step` apart and lasting `length`, starting at 0.
std::vector<TranscriptWord> EvenWords(std::size_t count, std::size_t letters, std::int64_t step,
                                      std::int64_t length) {
  std::vector<TranscriptWord> words;
  for (std::size_t i = 0; i < count; ++i) {
    const auto start = static_cast<std::int64_t>(i) * step;
    words.push_back({start, start + length, std::u16string(letters, u'a')});
  }
  return words;
}

std::size_t LineChars(const std::vector<TranscriptWord>& words, const TranscriptLine& line) {
  return JoinTranscriptWords(words, line).size();
}

TEST(TranscriptLines, NormalizingSharesAWordOverItsTokens) {
  const std::vector<TranscriptWord> words{
      {10 * crl::kTicksPerSecond, 11 * crl::kTicksPerSecond, u"abc defg", 0.5f, false},
      {20 * crl::kTicksPerSecond, 20 * crl::kTicksPerSecond, u"x\ty", 1.0f, false},
      {30 * crl::kTicksPerSecond, 31 * crl::kTicksPerSecond, u"   ", 1.0f, false},
      {40 * crl::kTicksPerSecond, 41 * crl::kTicksPerSecond, u" solo\r\n", 1.0f, false},
  };
  const std::vector<TranscriptWord> out = NormalizeTranscriptWords(words);
  const std::vector<TranscriptWord> expected{
      {10 * crl::kTicksPerSecond, 10 * crl::kTicksPerSecond + crl::kTicksPerSecond * 3 / 7, u"abc", 0.5f, true},
      {10 * crl::kTicksPerSecond + crl::kTicksPerSecond * 3 / 7, 11 * crl::kTicksPerSecond, u"defg", 0.5f, true},
      {20 * crl::kTicksPerSecond, 20 * crl::kTicksPerSecond + 1, u"x", 1.0f, true},
      {20 * crl::kTicksPerSecond + 1, 20 * crl::kTicksPerSecond + 1, u"y", 1.0f, true},
      {30 * crl::kTicksPerSecond, 31 * crl::kTicksPerSecond, u"   ", 1.0f, false},
      {40 * crl::kTicksPerSecond, 41 * crl::kTicksPerSecond, u"solo", 1.0f, false},
  };
  EXPECT_EQ(out, expected);
}

TEST(TranscriptLines, LinesKeepWithinTheLengthAndNeverEndOnAnArticle) {
  // 40 words of 4 letters, a word every 0.3 s: slow enough to read, too long for one line.
  const std::vector<TranscriptWord> words = EvenWords(40, 4, crl::kTicksPerSecond * 3 / 10, crl::kTicksPerSecond / 5);
  const std::vector<TranscriptLine> lines = SegmentTranscriptWords(words, {}, TranscriptRules());
  ASSERT_GT(lines.size(), 1u);
  std::uint64_t next = 0;
  for (const TranscriptLine& line : lines) {
    EXPECT_EQ(line.wordBegin, next);
    EXPECT_LE(LineChars(words, line), 84u);
    next = line.wordEnd;
  }
  EXPECT_EQ(next, words.size());

  std::vector<TranscriptWord> articles = EvenWords(3, 40, crl::kTicksPerSecond * 3, crl::kTicksPerSecond * 2);
  articles[1].text = u"The";
  const std::vector<TranscriptLine> cut = SegmentTranscriptWords(articles, {}, TranscriptRules());
  ASSERT_EQ(cut.size(), 2u);
  EXPECT_EQ(cut[0].wordEnd, 1u);  // not after "The"

  const std::vector<TranscriptWord> giant{{0, 10 * crl::kTicksPerSecond, std::u16string(90, u'g')},
                                          {10 * crl::kTicksPerSecond, 11 * crl::kTicksPerSecond, u"next"}};
  const std::vector<TranscriptLine> alone = SegmentTranscriptWords(giant, {}, TranscriptRules());
  ASSERT_EQ(alone.size(), 2u);
  EXPECT_EQ(alone[0].wordEnd, 1u);
}

TEST(TranscriptLines, LongAndFastStretchesAreCut) {
  // Short words 1.5 s apart: the line cannot last beyond 7 s however few its characters.
  const std::vector<TranscriptWord> slow = EvenWords(8, 2, crl::kTicksPerSecond * 3 / 2, crl::kTicksPerSecond);
  const std::vector<TranscriptLine> lines = SegmentTranscriptWords(slow, {}, TranscriptRules());
  ASSERT_GE(lines.size(), 2u);
  for (const TranscriptLine& line : lines)
    EXPECT_LE(slow[line.wordEnd - 1].sourceEnd - slow[line.wordBegin].sourceStart, 7 * crl::kTicksPerSecond);

  // A manual break between words 3 and 4 always ends a line after word 3.
  const std::vector<TranscriptWord> words = EvenWords(6, 3, crl::kTicksPerSecond / 2, crl::kTicksPerSecond / 4);
  const std::vector<TranscriptLine> broken =
      SegmentTranscriptWords(words, {words[3].sourceStart}, TranscriptRules());
  ASSERT_EQ(broken.size(), 2u);
  EXPECT_EQ(broken[0].wordEnd, 3u);
  EXPECT_EQ(broken[1].wordBegin, 3u);
}

TEST(TranscriptLines, ATypedLineAtABreakStaysWhole) {
  std::vector<TranscriptWord> typed = EvenWords(30, 5, crl::kTicksPerSecond / 10, crl::kTicksPerSecond / 10);
  for (TranscriptWord& word : typed)
    word.timeInterpolated = true;
  const std::vector<TranscriptLine> whole = SegmentTranscriptWords(typed, {0}, TranscriptRules());
  ASSERT_EQ(whole.size(), 1u);
  EXPECT_EQ(whole[0].wordEnd, 30u);
  // Without the break before it the same words are cut by the rules.
  EXPECT_GT(SegmentTranscriptWords(typed, {}, TranscriptRules()).size(), 1u);
}

TEST(TranscriptLines, ShortLinesGrowWhereTheNextLineLeavesRoom) {
  const std::int64_t third = crl::kTicksPerSecond * 3 / 10;
  struct Case {
    const char* name;
    TranscriptWord second;
    TranscriptLine first;
    TranscriptLine next;
  };
  const Case cases[] = {
      {"room after",
       {2 * crl::kTicksPerSecond + third, 3 * crl::kTicksPerSecond, u"bb"},
       {0, 1, 0, crl::kTicksPerSecond},
       {1, 2, 2 * crl::kTicksPerSecond + third, 3 * crl::kTicksPerSecond + third}},
      {"the next line moves up",
       {crl::kTicksPerSecond / 2, crl::kTicksPerSecond / 2 + 3 * crl::kTicksPerSecond, u"bb"},
       {0, 1, 0, crl::kTicksPerSecond},
       {1, 2, crl::kTicksPerSecond, crl::kTicksPerSecond / 2 + 3 * crl::kTicksPerSecond}},
  };
  for (const Case& c : cases) {
    const std::vector<TranscriptWord> words{{0, third, u"aa"}, c.second};
    TranscriptRules rules;
    rules.charsPerLine = 1;  // one word per line
    rules.maxLines = 1;
    const std::vector<TranscriptLine> lines = SegmentTranscriptWords(words, {}, rules);
    ASSERT_EQ(lines.size(), 2u) << c.name;
    EXPECT_EQ(lines[0], c.first) << c.name;
    EXPECT_EQ(lines[1], c.next) << c.name;
  }
}

TEST(TranscriptLines, LayoutNormalisesTheStoredWordsFirst) {
  Transcript transcript;
  transcript.words = {{0, 2 * crl::kTicksPerSecond, u"one two"}, {2 * crl::kTicksPerSecond, 3 * crl::kTicksPerSecond, u"three"}};
  const TranscriptLayout layout = BuildTranscriptLines(transcript, TranscriptRules());
  ASSERT_EQ(layout.words.size(), 3u);
  ASSERT_EQ(layout.lines.size(), 1u);
  EXPECT_EQ(JoinTranscriptWords(layout.words, layout.lines[0]), u"one two three");
  EXPECT_EQ(JoinTranscriptWords(layout.words, {1, 9, 0, 0}), u"two three");
}

TEST(TranscriptLines, RowsAreBalancedAndPreferPunctuation) {
  TranscriptRules rules;  // 42 characters a row
  const struct {
    const char* name;
    std::u16string text;
    std::u16string rows;
  } cases[] = {
      {"fits", u"short line", u"short line"},
      {"balanced rather than greedy",
       u"aaaaa bbbbb ccccc ddddd eeeee fffff ggggg hhhhh iiiii jjjjj",
       u"aaaaa bbbbb ccccc ddddd eeeee\nfffff ggggg hhhhh iiiii jjjjj"},
      {"equal costs take the shorter first row",
       u"abcd abcd abcd abcd abcd abcd abcd abcd abcd abcd abcd",
       u"abcd abcd abcd abcd abcd\nabcd abcd abcd abcd abcd abcd"},
      {"a comma attracts the break", u"abcd abcd abcd abcd abcd abcd, abcd abcd abcd abcd abcd",
       u"abcd abcd abcd abcd abcd abcd,\nabcd abcd abcd abcd abcd"},
      {"paragraphs kept, empty ones and carriage returns dropped", u"one\r\n\r\n two\t three ",
       u"one\ntwo three"},
      {"one long token", std::u16string(50, u'x'), std::u16string(50, u'x')},
      {"nothing", u" \n\t", u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JoinTranscriptLines(c.text, rules), c.rows) << c.name;
  }
}

TEST(TranscriptLines, ManyTokensFillRowsGreedily) {
  std::u16string text;
  for (int i = 0; i < 300; ++i)
    text += i == 0 ? u"a" : u" a";
  TranscriptRules rules;
  rules.charsPerLine = 41;
  const std::u16string rows = JoinTranscriptLines(text, rules);
  // First fit puts 21 tokens (41 characters) on every row but the last.
  EXPECT_EQ(rows.substr(0, 42), std::u16string(u"a a a a a a a a a a a a a a a a a a a a a\n"));
}

TEST(TranscriptLines, AManualBreakAlwaysEndsALine) {
  // Slow, short words that would all fit one line; a break before word 3 ends a line at word 2
  // wherever it falls between the two starts.
  const std::vector<TranscriptWord> words = EvenWords(6, 3, kSecond, kSecond / 2);
  for (const std::int64_t at : {2 * kSecond + 1, 3 * kSecond}) {
    const std::vector<TranscriptLine> lines = SegmentTranscriptWords(words, {at}, TranscriptRules());
    ASSERT_EQ(lines.size(), 2u) << at;
    EXPECT_EQ(lines[0].wordEnd, 3u) << at;
    EXPECT_EQ(lines[1].wordBegin, 3u) << at;
  }
  EXPECT_EQ(SegmentTranscriptWords(words, {2 * kSecond}, TranscriptRules()).size(), 2u)
      << "a break at a word's own start belongs before it";
}

// The balanced wrapper, written out from its definition: every way of laying the tokens into
// exactly as many rows as a first fit needs, the cheapest winning and, among equal costs, the
// one whose row ends come first. Costs are summed from the last row back, as a table filled from
// the end would sum them.
std::vector<std::u16string> CheapestRows(const std::vector<std::u16string>& tokens,
                                         std::int64_t width) {
  const std::size_t count = tokens.size();
  std::int64_t total = 0;
  for (const std::u16string& t : tokens)
    total += static_cast<std::int64_t>(t.size());
  std::size_t rows = 0;
  std::int64_t fill = -1;
  for (const std::u16string& t : tokens) {
    const auto length = static_cast<std::int64_t>(t.size());
    if (fill < 0 || fill + 1 + length > width) {
      ++rows;
      fill = length;
    } else {
      fill += 1 + length;
    }
  }
  const double average =
      static_cast<double>(total + static_cast<std::int64_t>(count) - static_cast<std::int64_t>(rows)) /
      static_cast<double>(rows);
  const auto penalty = [](const std::u16string& token) {
    if (token == u"a" || token == u"an" || token == u"the") return 9.0;
    std::u16string trimmed = token;
    while (!trimmed.empty() && std::u16string(u"\"')]}\u00BB\u2019\u201D").find(trimmed.back()) !=
                                   std::u16string::npos)
      trimmed.pop_back();
    if (trimmed.empty()) return 0.0;
    if (std::u16string(u".!?\u2026\u3002\uFF01\uFF1F").find(trimmed.back()) != std::u16string::npos)
      return -9.0;
    if (std::u16string(u",:;\u3001\uFF0C\uFF1A\uFF1B").find(trimmed.back()) != std::u16string::npos)
      return -4.0;
    return 0.0;
  };
  const auto rowCost = [&](std::size_t begin, std::size_t end, bool last) {
    double chars = static_cast<double>(end - begin - 1);
    for (std::size_t i = begin; i < end; ++i)
      chars += static_cast<double>(tokens[i].size());
    double cost = (chars - average) * (chars - average);
    if (chars > static_cast<double>(width)) cost += (chars - static_cast<double>(width)) * 1e6;
    if (!last) cost += penalty(tokens[end - 1]);
    return cost;
  };
  double best = std::numeric_limits<double>::infinity();
  std::vector<std::size_t> bestEnds;
  std::vector<std::size_t> ends;
  const std::function<void(std::size_t)> walk = [&](std::size_t begin) {
    if (ends.size() == rows) {
      if (begin != count) return;
      double cost = 0.0;
      for (std::size_t r = rows; r-- > 0;)
        cost = rowCost(r == 0 ? 0 : ends[r - 1], ends[r], r + 1 == rows) + cost;
      if (cost < best) {  // ends are tried in increasing order, so a tie keeps the earlier
        best = cost;
        bestEnds = ends;
      }
      return;
    }
    for (std::size_t end = begin + 1; end <= count; ++end) {
      ends.push_back(end);
      walk(end);
      ends.pop_back();
    }
  };
  walk(0);
  std::vector<std::u16string> out;
  std::size_t begin = 0;
  for (const std::size_t end : bestEnds) {
    std::u16string row;
    for (std::size_t i = begin; i < end; ++i)
      row += (i > begin ? u" " : u"") + tokens[i];
    out.push_back(row);
    begin = end;
  }
  return out;
}

TEST(TranscriptLines, BalancedRowsAgreeWithAnExhaustiveSearch) {
  const std::vector<std::u16string> vocabulary{u"a",    u"the", u"an",    u"word", u"end.",
                                               u"pause,", u"long", u"x",    u"yes?", u"said\u201D",
                                               u"medium", u"ok;",  u"thing", u"b"};
  std::mt19937 random(20240611);
  for (int round = 0; round < 400; ++round) {
    const std::size_t count = 2 + random() % 9;
    std::vector<std::u16string> tokens;
    std::u16string text;
    for (std::size_t i = 0; i < count; ++i) {
      tokens.push_back(vocabulary[random() % vocabulary.size()]);
      text += (i > 0 ? u" " : u"") + tokens.back();
    }
    TranscriptRules rules;
    rules.charsPerLine = static_cast<std::int32_t>(3 + random() % 20);
    const std::u16string joined = JoinTranscriptLines(text, rules);
    if (static_cast<std::int64_t>(text.size()) <= rules.charsPerLine) {
      EXPECT_EQ(joined, text);
      continue;
    }
    std::u16string expected;
    for (const std::u16string& row : CheapestRows(tokens, rules.charsPerLine))
      expected += (expected.empty() ? u"" : u"\n") + row;
    EXPECT_EQ(joined, expected) << "round " << round << " width " << rules.charsPerLine;
  }
}

}  // namespace
}  // namespace rhv::project
