#include "project/transcripts/transcript_lines.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace rhv::project
