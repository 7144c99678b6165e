#include "project/clips/transcript.h"

#include <gtest/gtest.h>

namespace rhv::project {
namespace {

TEST(Transcript, NormalizingWordTimesRaisesStartsThenEnds) {
  struct Case {
    std::vector<std::pair<std::int64_t, std::int64_t>> in;
    std::vector<std::pair<std::int64_t, std::int64_t>> out;
  };
  const Case cases[] = {
      {{}, {}},
      {{{5, 4}, {3, 2}, {8, 9}}, {{5, 5}, {5, 5}, {8, 9}}},
      // Overlapping words keep their ends: only order and non-negative lengths are enforced.
      {{{0, 10}, {5, 7}}, {{0, 10}, {5, 7}}},
      {{{-4, -9}, {-6, 1}}, {{-4, -4}, {-4, 1}}},
  };
  for (const Case& c : cases) {
    std::vector<TranscriptWord> words;
    for (const auto& [start, end] : c.in)
      words.push_back({start, end, u"w"});
    NormalizeWordTimes(words);
    ASSERT_EQ(words.size(), c.out.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
      EXPECT_EQ(words[i].sourceStart, c.out[i].first) << i;
      EXPECT_EQ(words[i].sourceEnd, c.out[i].second) << i;
    }
  }
}

TEST(Transcript, AnOverrideIsEmptyOnlyWhenItSetsNothing) {
  EXPECT_TRUE(TranscriptCueStyleOverride{}.IsEmpty());
  EXPECT_TRUE((TranscriptCueStyleOverride{.sourceStart = 9, .bold = true}.IsEmpty()));
  EXPECT_FALSE(TranscriptCueStyleOverride{.hasBold = true}.IsEmpty());
  EXPECT_FALSE(TranscriptCueStyleOverride{.hasItalic = true}.IsEmpty());
  EXPECT_FALSE(TranscriptCueStyleOverride{.preset = 5}.IsEmpty());
  EXPECT_FALSE(TranscriptCueStyleOverride{.align = 3}.IsEmpty());
}

}  // namespace
}  // namespace rhv::project
