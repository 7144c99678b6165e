#include "project/clips/transcript.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "project/clips/clip.h"

namespace rhv::project {
namespace {

TranscriptCueStyleOverride Override(std::int64_t key, std::uint8_t preset) {
  return {.sourceStart = key, .preset = preset};
}

Transcript WordsAt(std::vector<std::int64_t> starts, std::vector<std::int64_t> breaks) {
  Transcript transcript;
  for (const std::int64_t start : starts)
    transcript.words.push_back({start, start + 5, u"w"});
  transcript.breakTicks = std::move(breaks);
  return transcript;
}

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

TEST(Transcript, NormalizingOverridesDropsEmptiesAndKeepsTheFirstOfAKey) {
  Transcript transcript;
  transcript.cueStyleOverrides = {Override(30, 1), Override(10, 2), TranscriptCueStyleOverride{},
                                  Override(30, 3), Override(20, 0), Override(10, 4)};
  transcript.NormalizeCueStyleOverrides();
  const std::vector<TranscriptCueStyleOverride> expected{Override(10, 2), Override(30, 1)};
  EXPECT_EQ(transcript.cueStyleOverrides, expected);
}

TEST(Transcript, SettingAnOverrideInsertsReplacesOrRemovesByKey) {
  struct Case {
    const char* name;
    TranscriptCueStyleOverride set;
    std::vector<TranscriptCueStyleOverride> expected;
  };
  const std::vector<TranscriptCueStyleOverride> start{Override(10, 1), Override(30, 3)};
  const Case cases[] = {
      {"a new key goes in its place", Override(20, 2),
       {Override(10, 1), Override(20, 2), Override(30, 3)}},
      {"an existing key is replaced in place", Override(30, 5), {Override(10, 1), Override(30, 5)}},
      {"an empty override removes its key", Override(10, 0), {Override(30, 3)}},
      {"an empty override for a missing key changes nothing", Override(20, 0), start},
      {"a key before every other goes first", Override(-5, 4),
       {Override(-5, 4), Override(10, 1), Override(30, 3)}},
  };
  for (const Case& c : cases) {
    Transcript transcript;
    transcript.cueStyleOverrides = start;
    transcript.SetCueStyleOverride(c.set);
    EXPECT_EQ(transcript.cueStyleOverrides, c.expected) << c.name;
  }
}

TEST(Transcript, FindingAnOverrideNeedsTheExactKey) {
  Transcript transcript;
  transcript.cueStyleOverrides = {Override(10, 1), Override(30, 3)};
  ASSERT_NE(transcript.FindCueStyleOverride(30), nullptr);
  EXPECT_EQ(transcript.FindCueStyleOverride(30)->preset, 3);
  EXPECT_EQ(transcript.FindCueStyleOverride(20), nullptr);
  EXPECT_EQ(transcript.FindCueStyleOverride(40), nullptr);
}

TEST(Transcript, BreakListsForSplittingAndMergingCues) {
  struct Case {
    const char* name;
    Transcript transcript;
    bool split;
    std::size_t word;
    std::vector<std::int64_t> expected;
  };
  const Case cases[] = {
      {"splitting before the first word changes nothing", WordsAt({0, 10, 20}, {15}), true, 0,
       {15}},
      {"splitting adds the word's start in order", WordsAt({0, 10, 20}, {15}), true, 1, {10, 15}},
      {"splitting at a break already there adds nothing", WordsAt({0, 10, 20}, {10}), true, 1, {10}},
      {"splitting past the words changes nothing", WordsAt({0, 10}, {}), true, 2, {}},
      {"merging removes the latest break at or before the word", WordsAt({0, 10, 20}, {5, 15}),
       false, 2, {5}},
      {"merging removes every copy of that break", WordsAt({0, 10, 20}, {15, 5, 15}), false, 2,
       {5}},
      {"merging a word before every break changes nothing", WordsAt({0, 10, 20}, {15}), false, 0,
       {15}},
      {"merging past the words changes nothing", WordsAt({0, 10}, {5}), false, 2, {5}},
      {"merging without breaks changes nothing", WordsAt({0, 10}, {}), false, 1, {}},
  };
  for (const Case& c : cases) {
    const Transcript before = c.transcript;
    const std::vector<std::int64_t> breaks = c.split ? c.transcript.BreaksWithWordStart(c.word)
                                                     : c.transcript.BreaksWithoutCueStart(c.word);
    EXPECT_EQ(breaks, c.expected) << c.name;
    EXPECT_EQ(c.transcript, before) << c.name << ": the transcript itself stays";
  }
}

TEST(Transcript, SortingBreaksMakesThemAscendingAndUnique) {
  Transcript transcript = WordsAt({}, {30, 10, 30, -2});
  SortTranscriptBreaks(transcript);
  EXPECT_EQ(transcript.breakTicks, (std::vector<std::int64_t>{-2, 10, 30}));
}

TEST(Transcript, ATranscriptClipBelongsToTheAudioClipOfItsLinkGroup) {
  struct Case {
    const char* name;
    ClipKind kind;
    ClipKind otherKind;
    std::uint64_t link;
    std::uint64_t otherLink;
    bool expected;
  };
  const Case cases[] = {
      {"same link group", ClipKind::Transcript, ClipKind::Audio, 7, 7, true},
      {"other link group", ClipKind::Transcript, ClipKind::Audio, 7, 8, false},
      {"no link group", ClipKind::Transcript, ClipKind::Audio, 0, 0, false},
      {"the other is video", ClipKind::Transcript, ClipKind::Video, 7, 7, false},
      {"this is no transcript", ClipKind::Audio, ClipKind::Audio, 7, 7, false},
  };
  for (const Case& c : cases) {
    Clip clip;
    clip.kind = c.kind;
    clip.linkGroupId = c.link;
    Clip other;
    other.kind = c.otherKind;
    other.linkGroupId = c.otherLink;
    EXPECT_EQ(clip.IsTranscriptOf(other), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace rhv::project
